/*
 * Lists the account's replay files, newest stamp first, and lets the player watch or delete one by
 * mouse or key. _refresh reads the folder into the list model; the delegate paints each row with
 * two drawn buttons and reports a click on them by row number. Painting, hit testing and
 * button_rect share one geometry function, so what is seen and what reacts to a click agree.
 * Watching leaves the path in the recorder and changes to the game screen; deleting reads the
 * folder again, or marks the row when the file couldn't be removed.
 */
#include "match/replays_screen.h"

#include "match/replay_recorder.h"
#include "platform/text.h"
#include "ui/plain_label.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "ui/widget_text.h"
#include "ui/social_corner.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace kestrune {

namespace {

QPushButton* sized_button(const QString& text, int px, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    set_font_px(b, px);
    return b;
}

constexpr int ROW_PAD = 6;
constexpr int BUTTON_GAP = 8;
// A failed delete is said in its row, in the light red of the other failure texts.
const QColor FAILURE_COLOUR(0xff, 0x6b, 0x6b);
const QString FAILURE_TEXT = QStringLiteral("Could not delete this replay.");

QString button_text(Replays::Button b) {
    return b == Replays::Button::Watch ? QStringLiteral("Watch") : QStringLiteral("Delete");
}

// Also sets the height of the rows through sizeHint, so a change here moves the painting, the
// clicks and the row height together.
QSize button_size(const QFontMetrics& fm, Replays::Button b) {
    return {fm.horizontalAdvance(button_text(b)) + 32, fm.height() + 14};
}

// The two buttons sit at the row's right end, Delete last, centred on the row's height.
QRect button_in_row(const QRect& row, const QFontMetrics& fm, Replays::Button which) {
    const QSize del = button_size(fm, Replays::Button::Delete);
    const QSize watch = button_size(fm, Replays::Button::Watch);
    const int right = row.right() - ROW_PAD;
    // QRect's right edge is left + width - 1, hence the + 1: with `right` at 794 and a width of
    // 90, the button covers 705 to 794.
    const QRect del_rect(right - del.width() + 1, row.center().y() - del.height() / 2, del.width(), del.height());
    if (which == Replays::Button::Delete)
        return del_rect;
    // Placed from Delete's left edge: with that at 705 and a width of 80, Watch covers 617 to 696
    // and eight pixels stay free.
    return {del_rect.left() - BUTTON_GAP - watch.width(), row.center().y() - watch.height() / 2, watch.width(),
            watch.height()};
}

} // namespace

// The rows of the list: a file name each, and whether deleting it failed.
class ReplayListModel : public QAbstractListModel {
public:
    static constexpr int FileRole = Qt::UserRole + 1;
    static constexpr int FailedRole = Qt::UserRole + 2;

    using QAbstractListModel::QAbstractListModel;

    void set_names(QStringList names) {
        beginResetModel();
        names_ = std::move(names);
        // One flag per name, so both lists share their row numbers; earlier failure marks are
        // forgotten with the old rows.
        failed_.assign(size_t(names_.size()), false);
        endResetModel();
    }
    void set_failed(int row) {
        if (row < 0 || row >= names_.size())
            return;
        failed_[size_t(row)] = true;
        const QModelIndex at = index(row);
        // Announces this one row, which repaints with its note while the selection and the scroll
        // position stay.
        emit dataChanged(at, at);
    }
    // Does no range check of its own: _watch and _delete test the row before they ask.
    const QString& file(int row) const { return names_.at(row); }

    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(names_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= names_.size())
            return {};
        const QString& name = names_.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            // The names hold players' names: shown as plain text without direction marks.
            return without_bidi_controls(name.chopped(qsizetype(qstrlen(ReplayRecorder::EXTENSION))));
        // The name exactly as on disk, with its ending and any direction marks that the displayed
        // text leaves out.
        case FileRole:
            return name;
        case FailedRole:
            // A vector<bool> yields a proxy object; the conversion puts a real bool into the
            // QVariant.
            return bool(failed_[size_t(index.row())]);
        case Qt::ToolTipRole:
            return failed_[size_t(index.row())] ? QVariant(FAILURE_TEXT) : QVariant();
        default:
            return {};
        }
    }

private:
    QStringList names_;
    std::vector<bool> failed_;
};

namespace {

} // namespace

// Splits a shown name at its first blank, the next " vs " and the last " #", and isolates the two
// names so that a right-to-left one can't reorder the line. In "S me vs foe #7" these lie at 1, 4
// and 11, which gives "me" and "foe". A " vs " inside a player's name only shifts the split; no
// text is lost.
QString Replays::row_line(const QString& shown) {
    const qsizetype head = shown.indexOf(u' ');
    const qsizetype tail = shown.lastIndexOf(QLatin1String(" #"));
    // Searching from after the first blank keeps the length of `me` from falling below 0; an empty
    // name gives exactly 0.
    const qsizetype vs = head < 0 ? -1 : shown.indexOf(QLatin1String(" vs "), head + 1);
    // A file named some other way is shown as it is; a missing " #" leaves `tail` at -1 and ends
    // here too.
    if (head < 0 || vs < 0 || tail < vs + 4)
        return shown;
    const QString me = shown.sliced(head + 1, vs - head - 1);
    const QString opponent = shown.sliced(vs + 4, tail - vs - 4);
    return shown.first(head + 1) + isolated(me, shown.size()) + QLatin1String(" vs ") + isolated(opponent, shown.size()) +
           shown.sliced(tail);
}

namespace {

// Draws a row (its name, and after it a failed delete) with the two buttons, and turns a
// click on a button into its action.
class ReplayRowDelegate : public QStyledItemDelegate {
public:
    std::function<void(int, Replays::Button)> on_button;

    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row has the same height, so the view never measures more than one.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const QFontMetrics fm(option.font);
        const int h = std::max(button_size(fm, Replays::Button::Watch).height(), fm.height());
        return {option.rect.width(), h + 2 * ROW_PAD};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QWidget* w = opt.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        // With the text cleared, the style draws just the row's ground and selection; the name is
        // drawn below, in the room the buttons leave.
        opt.text.clear();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);

        const QFontMetrics fm(opt.font);
        const QRect watch = button_in_row(opt.rect, fm, Replays::Button::Watch);
        const bool failed = index.data(ReplayListModel::FailedRole).toBool();
        // With the row starting at 0 and Watch at 617, the width is 617 - 8 - 0 - 6 = 603, so the
        // text ends at 608, eight pixels before the button.
        QRect text_rect(opt.rect.left() + ROW_PAD, opt.rect.top() + ROW_PAD, watch.left() - BUTTON_GAP - opt.rect.left() - ROW_PAD,
                        opt.rect.height() - 2 * ROW_PAD);
        p->save();
        p->setFont(opt.font);
        if (failed) {
            // The failure at the end of the text's room, the name in what is left before it.
            const int note_w = std::min(fm.horizontalAdvance(FAILURE_TEXT), text_rect.width());
            // On the selection's ground its own text colour keeps the note readable.
            p->setPen(opt.state & QStyle::State_Selected ? opt.palette.color(QPalette::HighlightedText) : FAILURE_COLOUR);
            p->drawText(text_rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                        fm.elidedText(FAILURE_TEXT, Qt::ElideRight, note_w));
            // In a narrow row the note can take the whole room and leave a negative width, which
            // the name's elision below raises to 0.
            text_rect.setRight(text_rect.right() - note_w - BUTTON_GAP);
        }
        const QColor ink = opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
        p->setPen(ink);
        // A line of ours: left to right whatever script the names are in.
        p->drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextForceLeftToRight,
                    fm.elidedText(Replays::row_line(index.data(Qt::DisplayRole).toString()), Qt::ElideRight,
                                  std::max(0, text_rect.width())));
        p->restore();

        for (const auto which : {Replays::Button::Watch, Replays::Button::Delete}) {
            QStyleOptionButton b;
            if (w)
                b.initFrom(w);
            b.rect = button_in_row(opt.rect, fm, which);
            b.text = button_text(which);
            b.fontMetrics = fm;
            // Replaces the state that initFrom copied from the list, so the list's own focus or
            // hover doesn't show on the buttons.
            b.state = QStyle::State_Enabled | QStyle::State_Raised;
            if (pressed_ == std::pair(index.row(), which))
                b.state |= QStyle::State_Sunken;
            p->save();
            p->setFont(opt.font);
            style->drawControl(QStyle::CE_PushButton, &b, p, w);
            p->restore();
        }
    }

    // A click counts when press and release fall on the same button of the same row; pressing
    // Watch and letting go on Delete does nothing. Events beside the buttons return false, which
    // leaves them to the view's normal handling, such as selecting the row.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
            return false;
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            return false;
        const QFontMetrics fm(option.font);
        for (const auto which : {Replays::Button::Watch, Replays::Button::Delete}) {
            if (!button_in_row(option.rect, fm, which).contains(me->position().toPoint()))
                continue;
            if (event->type() == QEvent::MouseButtonPress) {
                pressed_ = {index.row(), which};
                return true;
            }
            // Compared before the press is forgotten, and forgotten before the action runs, so the
            // action finds no button held down.
            const bool same = pressed_ == std::pair(index.row(), which);
            pressed_ = {-1, which};
            if (same && on_button)
                on_button(index.row(), which);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease)
            pressed_.first = -1;
        return false;
    }

private:
    // Row -1 means no button is held; it equals no real row, whatever button is stored with it.
    std::pair<int, Replays::Button> pressed_{-1, Replays::Button::Watch};
};

} // namespace

Replays::Replays(Screens& screens, ReplayRecorder& recorder, QWidget* parent)
    : QWidget(parent), screens_(screens), recorder_(recorder) {
    auto* column = new QVBoxLayout(this);
    keep_clear_of_social_corner(column);
    auto* title = new QLabel(QStringLiteral("Replays"), this);
    title->setObjectName(QStringLiteral("title"));
    set_font_px(title, 40);
    column->addWidget(title);

    QLabel* empty = plain_label(this);
    empty->setObjectName(QStringLiteral("empty_line"));
    empty->setText(QStringLiteral("No replays yet — finish a game and it will appear here."));
    set_font_px(empty, 24);
    column->addWidget(empty);

    model_ = new ReplayListModel(this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("replay_list"));
    list_->setModel(model_);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setUniformItemSizes(true);
    // A row fits the view's width (its name is elided), so the list never scrolls sideways.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    set_font_px(list_, 22);
    // The view doesn't take ownership of its delegate, so the list is made its parent and deletes
    // it.
    auto* rows = new ReplayRowDelegate(list_);
    rows->on_button = [this](int row, Button which) {
        if (which == Button::Watch) {
            _watch(row);
            return;
        }
        // A delete resets the model: it runs once the view has finished with the click.
        QMetaObject::invokeMethod(this, [this, row] { _delete(row); }, Qt::QueuedConnection);
    };
    list_->setItemDelegate(rows);
    // The filter sees the list's key presses before the list itself does.
    list_->installEventFilter(this);
    column->addWidget(list_, 1);

    auto* back = sized_button(QStringLiteral("Back"), 26, this);
    back->setObjectName(QStringLiteral("back_button"));
    connect(back, &QPushButton::clicked, this, [this] { screens_.change_to(QLatin1String(screen::MAIN_MENU)); });
    column->addWidget(back);
    // Comes last because it uses the model, the list and the empty line, which it looks up by
    // object name.
    _refresh();
}

bool Replays::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // No current row gives -1, and the keys below then pass on to the list.
        const int row = list_->currentIndex().isValid() ? list_->currentIndex().row() : -1;
        if (row >= 0 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            _watch(row);
            return true;
        }
        if (row >= 0 && key == Qt::Key_Delete) {
            // Called directly, unlike the click: the filter runs before the list handles the key,
            // and returning true keeps the key from it, so the model may be reset here.
            _delete(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QStringList Replays::replay_names(const QString& folder) {
    // Every file, hidden ones included, and the ending compared exactly (QDir's name filters
    // ignore case and skip names that begin with a dot). The kind of an entry is asked only
    // for the names that qualify, and mostly comes with the listing itself.
    QStringList names;
    // With an error code, a folder that doesn't exist yet gives an empty list instead of an
    // exception; an error on the way ends the loop with the names found so far.
    std::error_code ec;
    const std::filesystem::directory_iterator end;
    for (auto it = std::filesystem::directory_iterator(QFile::encodeName(folder).toStdString(), ec); !ec && it != end;
         it.increment(ec)) {
        const QString name = QFile::decodeName(it->path().filename().native().c_str());
        if (!name.endsWith(QLatin1String(ReplayRecorder::EXTENSION), Qt::CaseSensitive))
            continue;
        // A separate code, so an entry whose kind can't be read is passed over without ending the
        // listing.
        std::error_code kind;
        if (it->is_regular_file(kind))
            names.append(name);
    }
    // Names begin with the stamp, year first, so their text order is their order in time; the
    // reversal puts the latest on top.
    std::sort(names.begin(), names.end());
    std::reverse(names.begin(), names.end());
    return names;
}

void Replays::_refresh() {
    model_->set_names(replay_names(recorder_.account_dir()));
    const bool any = model_->rowCount() > 0;
    findChild<QLabel*>(QStringLiteral("empty_line"))->setVisible(!any);
    list_->setVisible(any);
    // The model's reset leaves no current row; the first is chosen so that Return and Delete have
    // one to act on.
    if (any && !list_->currentIndex().isValid())
        list_->setCurrentIndex(model_->index(0));
}

QRect Replays::button_rect(int row, Button which) const {
    if (row < 0 || row >= model_->rowCount())
        return {};
    // The rectangle is in the coordinates of the list's viewport, not of this screen.
    const QRect r = list_->visualRect(model_->index(row));
    return r.isEmpty() ? QRect() : button_in_row(r, QFontMetrics(list_->font()), which);
}

void Replays::_watch(int row) {
    if (row < 0 || row >= model_->rowCount())
        return;
    // Set before the screen changes, since the board reads the path when it opens.
    recorder_.viewing_path = recorder_.account_dir() + QLatin1Char('/') + model_->file(row);
    screens_.change_to(QLatin1String(screen::GAME));
}

void Replays::_delete(int row) {
    // Checked again here: a delete by click is queued, and the list may have become shorter by the
    // time it runs.
    if (row < 0 || row >= model_->rowCount())
        return;
    const QString path = recorder_.account_dir() + QLatin1Char('/') + model_->file(row);
    // A file that someone else removed first is simply gone from the list.
    if (!QFile::remove(path) && QFileInfo::exists(path)) {
        // The row stays with its note until the next successful delete reads the folder again.
        model_->set_failed(row);
        return;
    }
    _refresh();
}

} // namespace kestrune
