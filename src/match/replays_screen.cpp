#include "match/replays_screen.h"

#include "match/replay_recorder.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "ui/widget_text.h"
#include "ui/social_corner.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrune {

namespace {

QPushButton* sized_button(const QString& text, int px, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    set_font_px(b, px);
    return b;
}

} // namespace

Replays::Replays(Screens& screens, ReplayRecorder& recorder, QWidget* parent)
    : QWidget(parent), screens_(screens), recorder_(recorder) {
    auto* column = new QVBoxLayout(this);
    keep_clear_of_social_corner(column);
    auto* title = new QLabel(QStringLiteral("Replays"), this);
    title->setObjectName(QStringLiteral("title"));
    set_font_px(title, 40);
    column->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    _list = new QWidget(scroll);
    _list->setObjectName(QStringLiteral("replay_list"));
    rows_ = new QVBoxLayout(_list);
    rows_->addStretch(1);
    scroll->setWidget(_list);
    column->addWidget(scroll, 1);

    auto* back = sized_button(QStringLiteral("Back"), 26, this);
    back->setObjectName(QStringLiteral("back_button"));
    connect(back, &QPushButton::clicked, this, [this] { screens_.change_to(QLatin1String(screen::MAIN_MENU)); });
    column->addWidget(back);
    _refresh();
}

QStringList Replays::replay_names(const QString& folder) {
    QStringList names = QDir(folder).entryList({QStringLiteral("*") + QLatin1String(ReplayRecorder::EXTENSION)},
                                               QDir::Files, QDir::Name);
    std::sort(names.begin(), names.end());
    std::reverse(names.begin(), names.end());
    return names;
}

void Replays::_refresh() {
    // The rows go later: a row's own button may be the one whose click asked for this.
    while (rows_->count() > 1) {
        QLayoutItem* item = rows_->takeAt(0);
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QString folder = recorder_.account_dir();
    const QStringList names = replay_names(folder);
    if (names.isEmpty()) {
        QLabel* empty = plain_label(_list);
        empty->setObjectName(QStringLiteral("empty_line"));
        empty->setText(QStringLiteral("No replays yet — finish a game and it will appear here."));
        set_font_px(empty, 24);
        rows_->insertWidget(0, empty);
        return;
    }
    int at = 0;
    for (const QString& name : names) {
        const QString path = folder + QLatin1Char('/') + name;
        auto* row = new QWidget(_list);
        row->setObjectName(QStringLiteral("replay_row"));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        QLabel* label = plain_label(row);
        label->setObjectName(QStringLiteral("replay_name"));
        label->setText(name.chopped(qsizetype(qstrlen(ReplayRecorder::EXTENSION))));
        set_font_px(label, 22);
        h->addWidget(label, 1);
        auto* watch = sized_button(QStringLiteral("Watch"), 22, row);
        watch->setObjectName(QStringLiteral("watch_button"));
        auto* remove = sized_button(QStringLiteral("Delete"), 22, row);
        remove->setObjectName(QStringLiteral("delete_button"));
        h->addWidget(watch);
        h->addWidget(remove);
        connect(watch, &QPushButton::clicked, this, [this, path] {
            recorder_.viewing_path = path;
            screens_.change_to(QLatin1String(screen::GAME));
        });
        connect(remove, &QPushButton::clicked, this, [this, path] {
            QFile::remove(path);
            _refresh();
        });
        rows_->insertWidget(at++, row);
    }
}

} // namespace kestrune
