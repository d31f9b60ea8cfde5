#include "social/social_tab.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrune::social {

SocialTab::SocialTab(const char* key, QWidget* parent) : QWidget(parent), _key(QLatin1String(key)) {
    setObjectName(QStringLiteral("social_tab_page_%1").arg(_key));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

QVBoxLayout* SocialTab::begin_scrolled_page() {
    delete _pending;
    _pending = new QWidget;
    _pending->setObjectName(QStringLiteral("social_content"));
    _column = new QVBoxLayout(_pending);
    _column->setContentsMargins(0, 4, 8, 4);
    _column->setSpacing(10);
    return _column;
}

void SocialTab::show_scrolled_page() {
    _column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("social_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // A press in the panel's empty space leaves the keys where they were.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(_pending);
    _pending = nullptr;
    _column = nullptr;
    show_page(scroll);
}

void SocialTab::show_page(QWidget* page) {
    QWidget* focused = QApplication::focusWidget();
    QWidget* old = _page;
    const bool had_focus = old && focused && old->isAncestorOf(focused);
    _page = page;
    layout()->addWidget(page);
    // At once, not when the layout gets to it: what the tab shows is there when it returns.
    page->show();
    // The keys stay where the player was typing, the new page's field of the same name taking
    // the text and cursor as they were; they never fall to the screen beneath the panel.
    if (had_focus) {
        auto* field = qobject_cast<QLineEdit*>(focused);
        QLineEdit* same = field && !field->objectName().isEmpty() ? page->findChild<QLineEdit*>(field->objectName())
                                                                  : nullptr;
        if (same) {
            same->setText(field->text());
            same->setCursorPosition(field->cursorPosition());
            if (field->hasSelectedText())
                same->setSelection(field->selectionStart(), int(field->selectedText().size()));
            same->setFocus(Qt::OtherFocusReason);
        } else {
            setFocus(Qt::OtherFocusReason);
        }
    }
    if (old) {
        layout()->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
}

} // namespace kestrune::social
