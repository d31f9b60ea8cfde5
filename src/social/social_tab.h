// What every tab of the social panel is: a widget that draws its page anew on `render` and
// knows whether the open panel shows it. A page is replaced whole; the old one is freed at the
// end of the frame, since it may hold the button whose press led to the new one.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace kestrune::social {

class SocialTab : public QWidget {
    Q_OBJECT
public:
    explicit SocialTab(const char* key, QWidget* parent);

    // "chats", "friends", "notifications" or "options".
    const QString& key() const { return _key; }
    // Draws the page anew from what the services hold now.
    virtual void render() = 0;
    // Whether the open panel shows this tab; only then do changes redraw it.
    bool active() const { return _active; }
    void set_active(bool active) { _active = active; }
    // What the tab shows now.
    QWidget* page() const { return _page; }

signals:
    // The player did something that the server may answer with a social result: the next one
    // is the answer, a success or a failure; `ended` says when a success is out of date.
    void answer_awaited(std::function<bool()> ended);
    // Nothing could be sent.
    void not_connected();

protected:
    // A new page that scrolls: returns its column, into which the tab puts its rows; the page
    // shows once `show_scrolled_page` is called.
    QVBoxLayout* begin_scrolled_page();
    void show_scrolled_page();
    // Shows `page` in place of the old one.
    void show_page(QWidget* page);

private:
    QString _key;
    bool _active = false;
    QPointer<QWidget> _page;
    // The scrolling page being filled and its column.
    QWidget* _pending = nullptr;
    QVBoxLayout* _column = nullptr;
};

} // namespace kestrune::social
