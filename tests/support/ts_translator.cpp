/*
 * Fills a map from message id to text out of a .ts file, which Qt then consults as an installed
 * translator.
 */
#include "support/ts_translator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>

namespace kestrune::test {

// A message without an id clears `id`, so its translation is skipped; a repeated id keeps the last
// text. Entries read before an XML error stay in the map although the result is false.
bool TsTranslator::load_ts(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader xml(&f);
    QString id;
    bool saw_ts = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("TS"))
            saw_ts = true;
        else if (xml.name() == QLatin1String("message"))
            id = xml.attributes().value(QLatin1String("id")).toString();
        else if (xml.name() == QLatin1String("translation") && !id.isEmpty())
            texts_.insert(id, xml.readElementText());
    }
    return saw_ts && !xml.hasError();
}

// The source text is the id here. An unknown one yields a null string, which Qt treats as
// untranslated.
QString TsTranslator::translate(const char*, const char* source_text, const char*, int) const {
    return texts_.value(QString::fromUtf8(source_text));
}

const TsTranslator& install_english() {
    static TsTranslator* tr = [] {
        auto* t = new TsTranslator;
        // Resolved by text: the data folder need not exist.
        t->load_ts(QDir::cleanPath(QStringLiteral(KESTRUNE_TEST_DATA "/../../assets/i18n/kestrune_en.ts")));
        QCoreApplication::installTranslator(t);
        return t;
    }();
    return *tr;
}

} // namespace kestrune::test
