// Screens by name: one current screen filling the host widget, and overlays stacked
// above it by layer. There is no navigation stack; a screen changes to another by name.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>

namespace kestrune {

class FrameLoop;

class Screens : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*()>;

    // The outcome of a change: NOT_OPENED when the name is not registered or its factory made
    // no screen; the code is written in the log.
    enum Error { OK = 0, NOT_OPENED = 1 };

    Screens(FrameLoop& loop, QWidget* host, QObject* parent = nullptr);
    ~Screens() override;

    void register_screen(const QString& name, Factory factory);
    bool has_screen(const QString& name) const { return factories_.contains(name); }

    // The current screen, or nullptr while a change is under way (and before the first).
    QWidget* current() const { return changing_ ? nullptr : current_.data(); }
    // The name by which the current screen was loaded; empty when there is none.
    QString current_name() const { return changing_ ? QString() : current_name_; }

    // Changes at once. The old screen is deleted later, never inside the emission that
    // caused the change. A screen that is not registered leaves the current one in place; a
    // change that cannot be made is written to the log, once, here.
    Error change_to(const QString& name);
    // Changes at the end of the current frame.
    void change_to_deferred(const QString& name);

    // Changes to `name` only while `from` is still the current screen, so that a screen whose
    // place was already taken (by a routed request, say) never pulls the player off its
    // successor. False when nothing changed.
    bool change_from(const QWidget* from, const QString& name);
    // The same check and change at the end of the current frame; nothing when `from` is gone.
    void change_from_deferred(const QWidget* from, const QString& name);

    // Ends every connection from `source` to `screen` as soon as another screen has replaced
    // `screen`, not when it is finally deleted: a replaced screen hears nothing more.
    void stop_listening_once_replaced(QWidget* screen, QObject* source);

    // Overlays stay above every screen, in increasing layer order (in the order they were
    // added within one layer), and fill the host. Not owned beyond the host's parenthood.
    void add_overlay(QWidget* overlay, int layer);
    void remove_overlay(QWidget* overlay);
    QWidget* host() const { return host_; }

signals:
    void screen_changed(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Error _change_to(const QString& name);
    void layout_children();
    void restack();

    FrameLoop& loop_;
    QWidget* host_;
    QHash<QString, Factory> factories_;
    QPointer<QWidget> current_;
    // Replaced screens whose deletion is still pending.
    QList<QPointer<QWidget>> retired_;
    QString current_name_;
    bool changing_ = false;
    std::multimap<int, QPointer<QWidget>> overlays_;
};

} // namespace kestrune
