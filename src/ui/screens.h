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

    // Error codes of a change that cannot be made (the platform's error code in logs).
    enum Error { OK = 0, ERR_CANT_OPEN = 19 };

    Screens(FrameLoop& loop, QWidget* host, QObject* parent = nullptr);
    ~Screens() override;

    void register_screen(const QString& name, Factory factory);
    bool has_screen(const QString& name) const { return factories_.contains(name); }

    // The current screen, or nullptr while a change is under way (and before the first).
    QWidget* current() const { return changing_ ? nullptr : current_.data(); }
    // The name by which the current screen was loaded; empty when there is none.
    QString current_name() const { return changing_ ? QString() : current_name_; }

    // Changes at once. The old screen is deleted later, never inside the emission that
    // caused the change. A screen that is not registered leaves the current one in place.
    Error change_to(const QString& name);
    // Changes at the end of the current frame.
    void change_to_deferred(const QString& name);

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
