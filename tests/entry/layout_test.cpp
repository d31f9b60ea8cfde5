// The entry screens drawn offscreen at the window's minimum size and at full HD: nothing
// overlaps, nothing is cut, nothing leaves the window, and the form stays centred at one
// width whatever its status line says.
#include "support/client_fixture.h"

#include "ui/form_widgets.h"
#include "ui/screens.h"
#include "entry/update_overlay.h"

#include <QLayout>

using namespace kestrune;
using namespace kestrune::test;

namespace {

using EntryLayout = ClientFixture;

const QSize kMinimum(Application::MIN_WIDTH, Application::MIN_HEIGHT);
const QSize kFullHd(1920, 1080);

// The widgets that draw something of their own: visible, in the screen's window, and with no
// visible child widget (a container holds its children, which is not overlapping).
QList<QWidget*> drawn_widgets(QWidget* root) {
    QList<QWidget*> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->window() != root->window() || !w->isVisibleTo(root))
            continue;
        const auto kids = w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        if (std::none_of(kids.begin(), kids.end(), [&](QWidget* k) { return k->isVisibleTo(root); }))
            out << w;
    }
    return out;
}

QString name_of(const QWidget* w) {
    const QString text = w->property("text").toString();
    return QStringLiteral("%1 '%2' (%3)").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

// Lays `root` out at `size` inside the host, draws it, and checks what the player would see.
void check_layout(QWidget* host, QWidget* root, QSize size, FrameLoop& loop) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    host->resize(size);
    // A layout request goes up one widget per pass of the event loop.
    for (int pass = 0; pass < 4; ++pass)
        loop.tick(0);
    ASSERT_EQ(root->size(), size);
    (void)root->grab(); // drawn as on screen
    const QRect area = root->rect();
    const QList<QWidget*> drawn = drawn_widgets(root);
    ASSERT_GE(drawn.size(), 4);
    QList<QRect> rects;
    for (QWidget* w : drawn) {
        const QRect r(w->mapTo(root, QPoint(0, 0)), w->size());
        rects << r;
        EXPECT_TRUE(area.contains(r)) << name_of(w).toStdString() << " leaves the window";
        const QSize least = w->minimumSizeHint();
        EXPECT_GE(w->width(), least.width()) << name_of(w).toStdString();
        EXPECT_GE(w->height(), least.height()) << name_of(w).toStdString();
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A wrapped text needs its height for the width it got; an unwrapped one its hint.
            const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
            EXPECT_GE(label->height(), needed) << name_of(w).toStdString() << " is cut";
            if (!label->wordWrap()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << name_of(w).toStdString() << " is cut";
            }
        }
    }
    for (qsizetype i = 0; i < drawn.size(); ++i)
        for (qsizetype j = i + 1; j < drawn.size(); ++j)
            EXPECT_FALSE(rects[i].intersects(rects[j]))
                << name_of(drawn[i]).toStdString() << " overlaps " << name_of(drawn[j]).toStdString();
}

// The form's column: its width, and whether it sits in the middle.
void check_centred_column(QWidget* screen) {
    auto* column = screen->findChild<QWidget*>(QStringLiteral("form_column"));
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->width(), FORM_WIDTH);
    const QPoint centre = column->geometry().center() - screen->rect().center();
    EXPECT_LE(std::abs(centre.x()), 1);
    EXPECT_LE(std::abs(centre.y()), 1);
}

// Messages longer than any the screens show, so that the status line must wrap over lines.
QString long_message() { return tr("UPDATE_REQUIRED") + QLatin1Char(' ') + tr("ERROR_NETWORK"); }

} // namespace

TEST_F(EntryLayout, EveryEntryScreenFitsTheMinimumWindowAndStaysCentredWhenLarge) {
    struct Case {
        const char* screen;
        const char* status;
    };
    const Case cases[] = {{"Login", "error_label"}, {"Register", "status_label"}, {"MainMenu", "status_label"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        restart();
        if (std::string(c.screen) == "MainMenu")
            resume_to_main_menu();
        else
            make_client();
        if (std::string(c.screen) == "Register")
            button("register_button")->click();
        ASSERT_EQ(screen_name(), c.screen);
        QWidget* s = screen();
        EXPECT_LE(s->minimumSizeHint().width(), kMinimum.width());
        EXPECT_LE(s->minimumSizeHint().height(), kMinimum.height());
        for (const QString& message : {QString(), long_message()}) {
            SCOPED_TRACE(message.isEmpty() ? "no message" : "a long message");
            label(c.status)->setText(message);
            for (QSize size : {kMinimum, kFullHd}) {
                check_layout(&host_, s, size, loop_);
                check_centred_column(s);
            }
        }
    }
}

TEST_F(EntryLayout, TheUpdateOverlayFitsTheMinimumWindow) {
    Updater::Options o;
    o.check_at_startup = false;
    Updater updater(loop_, o);
    UpdateOverlay overlay(updater);
    Screens screens(loop_, &host_); // the overlay follows the window's size on its layer
    screens.add_overlay(&overlay, UpdateOverlay::LAYER);
    UpdateView view;
    view.shown = true;
    view.status = long_message();
    view.retry_visible = true;
    view.continue_visible = true;
    overlay.apply(view);
    for (QSize size : {kMinimum, kFullHd})
        check_layout(&host_, &overlay, size, loop_);
}

TEST_F(EntryLayout, FieldsAreLabelledAndStatusColoursMatchOnBothForms) {
    make_client();
    button("login_button")->click(); // empty fields
    const QColor red = QColor::fromRgbF(0.9f, 0.1f, 0.1f);
    EXPECT_EQ(label("error_label")->palette().color(QPalette::WindowText), red);
    auto labelled = [this](const char* name) {
        for (QLabel* l : screen()->findChildren<QLabel*>())
            if (l->buddy() == field(name))
                return !l->text().isEmpty() && l->isVisible();
        return false;
    };
    for (const char* name : {"username_field", "password_field"})
        EXPECT_TRUE(labelled(name)) << name;
    const QFont login_title = child<QLabel>("form_title")->font();
    button("register_button")->click();
    for (const char* name : {"username_field", "email_field", "password_field", "confirm_field"})
        EXPECT_TRUE(labelled(name)) << name;
    EXPECT_EQ(child<QLabel>("form_title")->font(), login_title);
    button("create_button")->click();
    EXPECT_EQ(label("status_label")->palette().color(QPalette::WindowText), red);
}
