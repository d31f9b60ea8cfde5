// Long lists in the overlay: cut before anything is built, and made a few rows per frame, so
// that no frame builds or lays out the whole list.
#include "social_fixture.h"

#include <QPushButton>

using namespace kestrune;
using namespace kestrune::test;

namespace {

class SocialListsTest : public SocialFixture {};

} // namespace

TEST_F(SocialListsTest, AHundredThousandFriendsComeAFewRowsPerFrameUpToTheBound) {
    resume_to_main_menu(false);
    press("social_burger");
    press("social_tab_friends");
    drain();
    com::FriendList friends;
    for (int i = 0; i < 100000; ++i) {
        auto f = friends.add_friends();
        f->username = "p" + std::to_string(i);
        f->online = i == 0;
    }
    conn()->send_frame(Net::MSG_FRIENDS, friends.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return !content_children<QWidget>("friend_row").isEmpty(); }));
    const qsizetype first = content_children<QWidget>("friend_row").size();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 300);
    ASSERT_TRUE(settle([&] { return content_children<QWidget>("friend_row").size() == 300; }));
    EXPECT_TRUE(content_texts().contains("…and 99700 more."));
    // The rows in their order, each with its buttons.
    const auto rows = content_children<QWidget>("friend_row");
    EXPECT_EQ(rows.front()->findChild<QLabel*>("friend_label")->text(), "● " + iso("p0"));
    EXPECT_EQ(rows.back()->findChild<QLabel*>("friend_label")->text(), "○ " + iso("p299"));
    EXPECT_NE(rows.front()->findChild<QPushButton*>("friend_play"), nullptr);

    // A new draw before the last rows drops them: the new list alone is shown.
    conn()->send_frame(Net::MSG_FRIENDS, friends.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return content_children<QWidget>("friend_row").size() < 300; }));
    friends.clear_friends();
    friends.add_friends()->username = "only";
    conn()->send_frame(Net::MSG_FRIENDS, friends.SerializeToBytes());
    ASSERT_TRUE(settle([&] { return content_children<QWidget>("friend_row").size() == 1; }));
    drain();
    EXPECT_EQ(content_children<QWidget>("friend_row").size(), 1);
}
