// Installs the English texts of an id-based Qt Linguist source file (.ts) as a translator,
// so that tests see what the player reads without a compiled translation.
#pragma once

#include <QMap>
#include <QString>
#include <QTranslator>

namespace kestrune::test {

class TsTranslator : public QTranslator {
public:
    // Reads `path`; false when it cannot be read or is not a .ts file.
    bool load_ts(const QString& path);
    QString translate(const char* context, const char* source_text, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return texts_.isEmpty(); }
    const QMap<QString, QString>& texts() const { return texts_; }

private:
    QMap<QString, QString> texts_;
};

// The client's English table (assets/i18n/kestrune_en.ts), installed once per test program.
const TsTranslator& install_english();

} // namespace kestrune::test
