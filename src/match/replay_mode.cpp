/*
 * Plays a recorded match on a board widget, under a transparent shield and with a bar of controls.
 * ReplayMode::enter loads the file; afterwards clicks on the bar and keys caught by eventFilter
 * move viewer_, and _refresh passes the current frame to show_ and rewrites the bar's texts.
 * _place_bar runs at creation and whenever the board is resized, and leaves in step_room_ and
 * pov_room_ the pixels a name may take, which later text updates reuse.
 */
#include "match/replay_mode.h"

#include "board/board_widgets.h"
#include "board/game_board.h"
#include "platform/frame_loop.h"
#include "ui/screen_names.h"
#include "ui/screens.h"
#include "ui/plain_label.h"
#include "ui/widget_text.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPushButton>

namespace kestrune {

namespace {

// Takes every pointer press, release and wheel turn over the table, so none reaches it; the
// pointer's moves go on to the table, where the card preview follows them.
class Shield : public QWidget {
public:
    // Without mouse tracking Qt sends moves only while a button is held, and the table could not
    // follow a hovering pointer.
    Shield(QWidget* board, QWidget* table) : QWidget(board), table_(table) { setMouseTracking(true); }

protected:
    void mouseMoveEvent(QMouseEvent* e) override {
        e->accept();
        if (table_)
            forward_mouse(table_, *e);
    }
    // The shield lies over the table and receives the leave in its place, so the table is sent one
    // of its own. sendEvent delivers before it returns, which allows an event on the stack.
    void leaveEvent(QEvent* e) override {
        QWidget::leaveEvent(e);
        if (table_) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(table_, &leave);
        }
    }
    // Accepting matters: an ignored mouse event would travel on to the parent, which is the board.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }

private:
    QPointer<QWidget> table_;
};

// The bar's strip at the bottom of the board: the table and the own line keep above it.
constexpr int BAR_STRIP = 84;
// The least width pov_width asks for, even when the names are short.
constexpr int POV_WIDTH = 300;
constexpr int ROW_GAP = 8;
// Kept free at the left and right of the board when the room for the bar is worked out.
constexpr int EDGE = 12;
// The most characters of a player's name the bar holds.
constexpr qsizetype MAX_NAME = 64;

QPushButton* bar_button(const QString& text, const char* name, int font_px, QSize min, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    set_font_px(b, font_px);
    b->setMinimumSize(min);
    // A click on the bar must not take the keyboard focus from the board, whose key presses
    // eventFilter turns into steps.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// Returns null when the file yields no frames, and the way back to the replay list is then already
// arranged.
std::unique_ptr<ReplayMode> ReplayMode::enter(const QString& path, QWidget* board, FrameLoop& loop, Screens& screens,
                                              ShowFrame show) {
    ReplayViewer viewer = ReplayViewer::from_file(path);
    if (viewer.empty()) {
        qWarning().noquote() << "Replay unreadable: " + path;
        QPointer<QWidget> where(board);
        // By the time the deferred call runs, the board may be gone or another screen current; in
        // both cases nothing is changed.
        loop.defer([where, &screens] {
            if (where && screens.current() == where)
                screens.change_to(QLatin1String(screen::REPLAYS));
        });
        return nullptr;
    }
    return std::unique_ptr<ReplayMode>(new ReplayMode(std::move(viewer), board, screens, std::move(show)));
}

ReplayMode::ReplayMode(ReplayViewer viewer, QWidget* board, Screens& screens, ShowFrame show)
    : viewer_(std::move(viewer)), board_(board), screens_(screens), show_(std::move(show)) {
    // The shield takes every pointer press over the table; it is transparent.
    auto* view = qobject_cast<QAbstractScrollArea*>(board);
    // Pointer moves are forwarded to the viewport of a scroll area; for another kind of board
    // there is no target and they end at the shield.
    shield_ = new Shield(board, view ? view->viewport() : nullptr);
    shield_->setObjectName(QStringLiteral("replay_shield"));
    shield_->setGeometry(board->rect());
    shield_->show();

    bar_ = new QWidget(board);
    bar_->setObjectName(QStringLiteral("replay_bar"));
    // Two rows where one does not fit the board: the transport, then the point of view and
    // the way out.
    auto* col = new QVBoxLayout(bar_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(ROW_GAP);
    // Both rows exist from the start. All controls begin in the first, and _place_bar moves the
    // last two between the rows.
    for (QWidget*& r : rows_) {
        r = new QWidget(bar_);
        auto* row = new QHBoxLayout(r);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        col->addWidget(r, 0, Qt::AlignHCenter);
    }
    const QSize transport(64, 52);
    auto* first = bar_button(QStringLiteral("⏮"), "replay_first", 26, transport, rows_[0]);
    auto* prev = bar_button(QStringLiteral("◀"), "replay_prev", 26, transport, rows_[0]);
    // A line of ours that may hold a player's name: fixed left to right, the name isolated.
    _replay_label = line_label(rows_[0]);
    _replay_label->setObjectName(QStringLiteral("replay_step"));
    set_font_px(_replay_label, 24);
    // Light on the dark table.
    _replay_label->setStyleSheet(QStringLiteral("color: white;"));
    _replay_label->setAlignment(Qt::AlignCenter);
    auto* next = bar_button(QStringLiteral("▶"), "replay_next", 26, transport, rows_[0]);
    auto* last = bar_button(QStringLiteral("⏭"), "replay_last", 26, transport, rows_[0]);
    _replay_pov_btn = bar_button(QString(), "replay_pov", 24, QSize(0, 52), rows_[0]);
    exit_ = bar_button(QStringLiteral("Exit replay"), "replay_exit", 24, QSize(0, 52), rows_[0]);
    auto* exit = exit_;
    auto* top = static_cast<QHBoxLayout*>(rows_[0]->layout());
    for (QWidget* w : std::initializer_list<QWidget*>{first, prev, _replay_label, next, last, _replay_pov_btn, exit})
        top->addWidget(w);
    rows_[1]->hide();
    // Every button keeps the room its text needs (the transport ones at least 64 x 52).
    for (QPushButton* b : {first, prev, next, last, exit})
        b->setMinimumWidth(std::max(b->minimumWidth(), b->sizeHint().width()));
    // Each of the four buttons counts with one gap of 10, the four gaps between them and the
    // label: at 64 pixels each that makes 4 * 74 = 296.
    for (QPushButton* b : {first, prev, next, last})
        transport_w_ += b->minimumWidth() + 10;
    // Names are read once from the first frame. A seat without a state gets an empty name, so that
    // the index in names_ remains the seat's number.
    for (qsizetype seat = 0; seat < viewer_.seat_count(); ++seat) {
        const ReplayViewer::Frame f = viewer_.frame_at(0, seat);
        names_.push_back(f.state && f.state->you ? outside_text(f.state->you->username, MAX_NAME) : QString());
    }
    winner_ = viewer_.winner_seat();
    connect(first, &QPushButton::clicked, this, [this] { _show_replay_frame(0); });
    connect(prev, &QPushButton::clicked, this, [this] { _show_replay_frame(viewer_.index() - 1); });
    connect(next, &QPushButton::clicked, this, [this] { _show_replay_frame(viewer_.index() + 1); });
    connect(last, &QPushButton::clicked, this, [this] { _show_replay_frame(viewer_.step_count() - 1); });
    connect(_replay_pov_btn, &QPushButton::clicked, this, [this] {
        viewer_.cycle_pov();
        _refresh();
    });
    connect(exit, &QPushButton::clicked, this, [this] {
        if (board_ && screens_.current() == board_)
            screens_.change_to(QLatin1String(screen::REPLAYS));
    });
    bar_->show();
    if (auto* game = qobject_cast<GameBoard*>(board)) {
        game->set_bottom_reserve(BAR_STRIP);
        game->set_table_cover(shield_);
        QHash<qint64, QString> names;
        for (qsizetype seat = 0; seat < viewer_.seat_count(); ++seat) {
            const ReplayViewer::Frame f = viewer_.frame_at(0, seat);
            // Keyed by the seat the state itself reports, not by the loop's index.
            if (f.state && f.state->you)
                names.insert(f.state->you->seat, names_[size_t(seat)]);
        }
        game->set_seat_names(std::move(names));
    }
    board->installEventFilter(this);
    _show_replay_frame(0);
    // Measures with names_, winner_ and the button widths, so it has to follow all of them.
    _place_bar();
}

// Shield and bar are children of the board, but are deleted here so that a board outliving the
// replay is uncovered again.
ReplayMode::~ReplayMode() {
    if (board_)
        board_->removeEventFilter(this);
    delete shield_.data();
    delete bar_.data();
}

void ReplayMode::_show_replay_frame(qsizetype i) {
    viewer_.show(i);
    _refresh();
}

// A room of 0 leaves the name whole. Index 4 of 20 steps gives "5 / 20", followed by the winner's
// name, or by the viewer's own suffix when no winner's seat is known.
QString ReplayMode::step_text(qsizetype index, int room) const {
    const QString step = QStringLiteral("%1 / %2").arg(index + 1).arg(viewer_.step_count());
    if (winner_ < 0 || size_t(winner_) >= names_.size())
        return step + viewer_.result_suffix();
    QString name = names_[size_t(winner_)];
    // Only the name is shortened, before the text is put together, so the counter and "won" stay
    // whole.
    if (room > 0)
        name = _replay_label->fontMetrics().elidedText(name, Qt::ElideRight, room);
    return step + QStringLiteral(" — ") + isolated(name, MAX_NAME) + QStringLiteral(" won");
}

// Reads the name from the frame, which lets pov_width measure frames it makes up itself.
QString ReplayMode::pov_text(const ReplayViewer::Frame& frame, int room) const {
    QString name = frame.state && frame.state->you ? outside_text(frame.state->you->username, MAX_NAME) : QString();
    if (room > 0)
        name = _replay_pov_btn->fontMetrics().elidedText(name, Qt::ElideRight, room);
    QString text = QStringLiteral("POV: ") + isolated(name, MAX_NAME);
    // The frame can belong to another seat than the chosen one; the text then says whose view is
    // on the table.
    if (frame.state && frame.seat != viewer_.pov())
        text += QStringLiteral(" (seat %1 shown)").arg(frame.seat);
    // A player's name on a button: `&` doubled so that it shows as written.
    return button_text(text);
}

// The label gets this as a fixed width, so the buttons beside it do not shift from step to step.
int ReplayMode::step_width(int room) const {
    // The last step has the most digits.
    return _replay_label->fontMetrics().horizontalAdvance(step_text(viewer_.step_count() - 1, room)) + 24;
}

// Runs each seat's name through pov_text, so prefix, shortening and the "(seat … shown)" note are
// measured as they would be drawn. The widest counts: 250 pixels plus 32 of padding stays at the
// least width of 300, while 310 gives 342.
int ReplayMode::pov_width(int room) const {
    int widest = 0;
    for (qsizetype seat = 0; seat < viewer_.seat_count(); ++seat) {
        ReplayViewer::Frame f;
        f.seat = seat;
        f.state = std::make_shared<com::GameState>();
        f.state->you = std::make_shared<com::PlayerView>();
        f.state->you->username = names_[size_t(seat)].toStdString();
        widest = std::max(widest, _replay_pov_btn->fontMetrics().horizontalAdvance(pov_text(f, room)));
    }
    return std::max(POV_WIDTH, widest + 32);
}

void ReplayMode::_refresh() {
    if (show_)
        show_(viewer_.current());
    _refresh_texts();
}

// Changes texts only; the widths were fixed by the last _place_bar.
void ReplayMode::_refresh_texts() {
    _replay_label->setText(step_text(viewer_.index(), step_room_));
    _replay_pov_btn->setText(pov_text(viewer_.current(), pov_room_));
}

// Decides between one and two rows, then the room for names, then widths, then position. Each
// stage uses the results of the one before.
void ReplayMode::_place_bar() {
    if (!board_ || !bar_)
        return;
    shield_->setGeometry(board_->rect());
    const int room = std::max(1, board_->width() - 2 * EDGE);
    const int gap = 10;
    const int transport = transport_w_;
    const int exit_w = exit_->minimumWidth();
    // One row when everything fits whole; else two rows, and a name is cut only when even its
    // own row does not hold it.
    step_room_ = pov_room_ = 0;
    // Measured with whole names. On a board 960 wide the room is 936; 296 for transport, 200 for
    // the step, 300 for the view, 140 for the exit and 20 for gaps make 956, so two rows are used.
    const bool two = transport + step_width(0) + pov_width(0) + exit_w + 2 * gap > room;
    const QFontMetrics step_fm = _replay_label->fontMetrics();
    const QFontMetrics pov_fm = _replay_pov_btn->fontMetrics();
    if (two) {
        const int least = step_fm.horizontalAdvance(QStringLiteral("MM…"));
        const QString winner = winner_ >= 0 ? names_[size_t(winner_)] : QString();
        // The name gets what the rest of the label leaves. With a room of 500, transport 296 and a
        // label of 320 of which the name takes 180, that is 500 - 296 - 140 = 64 pixels, but not
        // less than "MM…" needs.
        if (transport + step_width(0) > room)
            step_room_ = std::max(least, room - transport - (step_width(0) - step_fm.horizontalAdvance(winner)));
        if (pov_width(0) + gap + exit_w > room)
            pov_room_ = std::max(pov_fm.horizontalAdvance(QStringLiteral("MM…")),
                                 room - gap - exit_w - 32 - pov_fm.horizontalAdvance(QStringLiteral("POV: ")));
    }
    _replay_label->setFixedWidth(std::min(step_width(step_room_), room - transport));
    _replay_pov_btn->setFixedWidth(std::min(pov_width(pov_room_), room - (two ? exit_w + gap : 0)));
    // Widgets move only when the number of rows changes. Adding them to the other row's layout
    // takes them out of the old one, and the order keeps the exit last.
    if (two != two_rows_) {
        two_rows_ = two;
        auto* to = static_cast<QHBoxLayout*>(rows_[two ? 1 : 0]->layout());
        to->addWidget(_replay_pov_btn);
        to->addWidget(exit_);
        rows_[1]->setVisible(two);
    }
    _refresh_texts();
    // A second row adds a button's height and the gap: 84 + 52 + 8 = 144.
    const int strip = two ? BAR_STRIP + 52 + ROW_GAP : BAR_STRIP;
    if (auto* game = qobject_cast<GameBoard*>(board_.data()))
        if (game->bottom_reserve() != strip)
            game->set_bottom_reserve(strip);
    // As wide as its widest row.
    const int row0 = transport + _replay_label->width() + (two ? 0 : gap + _replay_pov_btn->width() + gap + exit_w);
    const int row1 = two ? _replay_pov_btn->width() + gap + exit_w : 0;
    const int w = std::min(std::max(row0, row1), board_->width());
    const int h = two ? 2 * 60 + ROW_GAP : 60;
    // Centred across the board and within the strip. On a board 720 high, one row starts at 720 -
    // 84 + 12 = 648, two rows at 720 - 144 + 8 = 584.
    bar_->setGeometry((board_->width() - w) / 2, board_->height() - strip + (strip - h) / 2, w, h);
    bar_->layout()->activate();
    // The order counts: the shield goes above the table, then the bar above the shield, or the
    // shield would swallow the bar's clicks.
    shield_->raise();
    bar_->raise();
}

bool ReplayMode::eventFilter(QObject* watched, QEvent* event) {
    if (watched == board_) {
        // The resize is not consumed; the board handles it as well.
        if (event->type() == QEvent::Resize)
            _place_bar();
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // A held key steps once; its repeats go on to the board.
            if (key->isAutoRepeat())
                return false;
            const qsizetype before = viewer_.index();
            if (viewer_.handle_key(key->key())) {
                // A handled key that leaves the index alone causes no redraw, except Home and End,
                // which always refresh. Either way the board does not see the key.
                if (viewer_.index() != before || key->key() == Qt::Key_Home || key->key() == Qt::Key_End)
                    _refresh();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kestrune
