#include "social/social_tab.h"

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
    if (QWidget* old = _page) {
        layout()->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    _page = page;
    layout()->addWidget(page);
    // At once, not when the layout gets to it: what the tab shows is there when it returns.
    page->show();
}

} // namespace kestrune::social
