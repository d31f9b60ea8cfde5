#include "decks/import_dialog.h"

#include "ui/plain_label.h"
#include "ui/widget_text.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

namespace {

constexpr int MAX_STATUS = 2000;
// The dialog's size where the screen has room, and the least it takes.
constexpr int WANT_W = 960;
constexpr int WANT_H = 760;
constexpr int MIN_W = 360;
constexpr int MIN_H = 300;

} // namespace

ImportDialog::ImportDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("import_dialog"));
    setWindowTitle(QStringLiteral("Import deck"));
    // Small enough for any window; open_empty() sizes it for the screen it opens on.
    setMinimumSize(MIN_W, MIN_H);
    auto* column = new QVBoxLayout(this);
    auto* caption = new QLabel(
        QStringLiteral("Paste a decklist — e.g. Brammel's \"Export\" text (Name / Hero / Arena cards / Deck cards):"), this);
    caption->setTextFormat(Qt::PlainText);
    caption->setWordWrap(true);
    column->addWidget(caption);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QStringLiteral("import_text"));
    edit_->setMinimumSize(200, 100); // the rest of the dialog's height is the text's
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
        // Within the screen's free area (its frame included), centred on the deck screen and
        // moved back inside when the screen's edge would cut it.
        QScreen* on = p->screen() ? p->screen() : QGuiApplication::primaryScreen();
        const QRect room = on ? on->availableGeometry() : QRect(0, 0, WANT_W, WANT_H);
        const QMargins frame = frame_margins();
        const QSize inner = room.size().shrunkBy(frame);
        const QSize size = QSize(WANT_W, WANT_H).boundedTo(inner).expandedTo(minimumSize());
        const QPoint centre = p->mapToGlobal(p->rect().center());
        QRect box(centre - QPoint(size.width() / 2, size.height() / 2), size);
        const QRect inside = room - frame;
        box.moveLeft(std::clamp(box.left(), inside.left(), std::max(inside.left(), inside.right() - size.width() + 1)));
        box.moveTop(std::clamp(box.top(), inside.top(), std::max(inside.top(), inside.bottom() - size.height() + 1)));
        setGeometry(box);
    }
    show();
    raise();
    // The keyboard comes to the dialog (Escape closes it, typing fills the text), not to the
    // screen beneath it.
    activateWindow();
    edit_->setFocus();
}

QMargins ImportDialog::frame_margins() const {
    // Before the window is first shown its frame is unknown: a usual title bar is assumed.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    if (outer != inner && outer.contains(inner))
        return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                        outer.bottom() - inner.bottom());
    return QMargins(4, 32, 4, 4);
}

QString ImportDialog::text() const { return edit_->toPlainText(); }
void ImportDialog::set_text(const QString& text) { edit_->setPlainText(text); }

void ImportDialog::set_status(const QString& text) {
    status_->setText(cut_text(text, MAX_STATUS));
}

QString ImportDialog::status() const { return status_->text(); }

} // namespace kestrune
