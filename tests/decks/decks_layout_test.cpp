// The deck list, the deck editor and the import dialog with the local server's decks at each
// window size: nothing overlaps, nothing is cut, nothing leaves the window or lies under the
// social button; the import dialog stays within the screen and a deck entered shows from its top.
#include "decks/decks_screen.h"
#include "decks/import_dialog.h"
#include "support/client_fixture.h"
#include "support/layout_check.h"
#include "support/local_decks.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace kestrune;
using namespace kestrune::test;

namespace {

class DecksLayout : public ClientFixture {
protected:
    void SetUp() override {
        ClientFixture::SetUp();
        server().feature<LocalDecks>()->set_enabled(true);
        resume_to_main_menu();
        button("decks_button")->click();
        ASSERT_TRUE(settle([&] { return decks() && !decks()->rules().catalog_empty() && rows().size() >= 2; }));
    }
    Decks* decks() const { return qobject_cast<Decks*>(screen()); }
    QList<QPushButton*> rows() const {
        QList<QPushButton*> out;
        for (QPushButton* b : screen()->findChildren<QPushButton*>(QStringLiteral("edit_button")))
            if (b->isVisibleTo(screen()))
                out << b;
        return out;
    }
    QScrollBar* deck_bar() const { return child<QScrollArea>("deck_scroll")->verticalScrollBar(); }
};

} // namespace

TEST_F(DecksLayout, TheListAndTheEditorFitEverySize) {
    {
        SCOPED_TRACE("list");
        check_layout_sizes(&host_, screen(), loop_);
    }
    rows().front()->click();
    ASSERT_TRUE(decks()->editor_showing());
    SCOPED_TRACE("editor");
    check_layout_sizes(&host_, screen(), loop_);
}

TEST_F(DecksLayout, TheImportDialogStaysWithinTheScreenAndAnImportedDeckShowsFromItsTop) {
    // A full deck, scrolled to its end, then its own list imported anew.
    rows().front()->click();
    ASSERT_TRUE(decks()->editor_showing());
    host_.resize(1280, 720);
    settle_layout(loop_);
    ASSERT_GT(deck_bar()->maximum(), 0);
    deck_bar()->setValue(deck_bar()->maximum());
    button("export_button")->click();
    const QString list = QGuiApplication::clipboard()->text();
    ASSERT_FALSE(list.isEmpty());
    button("cancel_button")->click();
    ASSERT_FALSE(decks()->editor_showing());

    button("import_button")->click();
    ImportDialog* dialog = decks()->import_dialog();
    ASSERT_NE(dialog, nullptr);
    settle_layout(loop_);
    const QRect room = dialog->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(dialog->geometry())) << "the import dialog leaves the screen";
    check_widget(dialog);
    // The text area takes what the caption, the status and the buttons leave.
    auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("import_text"));
    EXPECT_GT(text->height(), dialog->height() / 2);

    dialog->set_text(list);
    dialog->import_button()->click();
    ASSERT_TRUE(decks()->editor_showing());
    settle_layout(loop_);
    EXPECT_EQ(deck_bar()->value(), 0);
}
