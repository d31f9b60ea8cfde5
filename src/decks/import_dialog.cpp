#include "decks/import_dialog.h"

#include "ui/plain_label.h"
#include "ui/widget_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune {

namespace {

constexpr int MAX_STATUS = 2000;

} // namespace

ImportDialog::ImportDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("import_dialog"));
    setWindowTitle(QStringLiteral("Import deck"));
    setMinimumSize(960, 760);
    auto* column = new QVBoxLayout(this);
    auto* caption = new QLabel(
        QStringLiteral("Paste a decklist — e.g. Brammel's \"Export\" text (Name / Hero / Arena cards / Deck cards):"), this);
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    column->addWidget(caption);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QStringLiteral("import_text"));
    edit_->setMinimumSize(920, 540);
    edit_->setPlaceholderText(QStringLiteral("Name: My deck\nHero: Bravo, Showstopper\nFormat: Classic Constructed\n\n"
                                             "Arena cards\n1x Anothos\n\nDeck cards\n3x Pummel (red)\n3x Pummel (blue)"));
    column->addWidget(edit_, 1);
    status_ = plain_label(this);
    status_->setObjectName(QStringLiteral("import_status"));
    column->addWidget(status_);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("import_cancel_button"));
    import_ = new QPushButton(QStringLiteral("Import"), this);
    import_->setObjectName(QStringLiteral("import_confirm_button"));
    import_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(import_);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(import_, &QPushButton::clicked, this, &ImportDialog::import_pressed);
}

void ImportDialog::open_empty() {
    edit_->clear();
    status_->clear();
    if (QWidget* p = parentWidget()) {
        const QSize size = minimumSize().expandedTo(sizeHint());
        const QPoint centre = p->mapToGlobal(p->rect().center());
        setGeometry(QRect(centre - QPoint(size.width() / 2, size.height() / 2), size));
    }
    show();
    raise();
    edit_->setFocus();
}

QString ImportDialog::text() const { return edit_->toPlainText(); }
void ImportDialog::set_text(const QString& text) { edit_->setPlainText(text); }

void ImportDialog::set_status(const QString& text) {
    status_->setText(cut_text(text, MAX_STATUS));
}

QString ImportDialog::status() const { return status_->text(); }

} // namespace kestrune
