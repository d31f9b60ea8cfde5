/*
 * Swaps the host's one current screen by name and keeps overlays above it. A change hides and
 * retires the old screen, builds the new one through its factory, sizes it to the host, restacks
 * and then emits screen_changed. The deferred variants queue the same calls on the frame loop. An
 * event filter on the host refits the screen and the overlays when it is resized.
 */
#include "ui/screens.h"

#include "platform/frame_loop.h"

#include <QEvent>

namespace kestrune {

Screens::Screens(FrameLoop& loop, QWidget* host, QObject* parent)
    : QObject(parent), loop_(loop), host_(host) {
    host_->installEventFilter(this);
}

Screens::~Screens() {
    if (host_)
        host_->removeEventFilter(this);
    // Screens hold references to the services, which may go right after: none outlives this.
    for (const QPointer<QWidget>& old : retired_)
        delete old.data();
    delete current_.data();
}

void Screens::register_screen(const QString& name, Factory factory) {
    factories_.insert(name, std::move(factory));
}

Screens::Error Screens::change_to(const QString& name) {
    const Error code = _change_to(name);
    if (code != OK)
        qWarning("Failed to load scene: %s (code %d)", qPrintable(name), int(code));
    return code;
}

Screens::Error Screens::_change_to(const QString& name) {
    const auto it = factories_.constFind(name);
    if (it == factories_.constEnd())
        return NOT_OPENED;
    changing_ = true;
    QPointer<QWidget> old = current_;
    if (old) {
        old->hide();
        old->setEnabled(false);
        // Deleted once control is back in the event loop: the change may come from a
        // signal of the old screen, or from a call that the old screen is still inside.
        old->deleteLater();
        // Entries whose screen has since been deleted are null; dropping them here keeps the list
        // from growing with every change.
        retired_.removeAll(nullptr);
        retired_.append(old);
    }
    // The factory runs with changing_ set, so current() is null for whatever it calls. The old
    // screen is already retired: a factory that returns null leaves the host with no current
    // screen.
    QWidget* screen = (*it)();
    if (!screen) {
        changing_ = false;
        current_ = nullptr;
        current_name_.clear();
        return NOT_OPENED;
    }
    screen->setParent(host_);
    screen->setGeometry(host_->rect());
    current_ = screen;
    current_name_ = name;
    // Cleared before show(), so code run by showing or by screen_changed already gets the new
    // screen from current().
    changing_ = false;
    screen->show();
    restack();
    emit screen_changed(name);
    return OK;
}

void Screens::change_to_deferred(const QString& name) {
    QPointer<Screens> self(this);
    loop_.defer([self, name] {
        if (self)
            self->change_to(name);
    });
}

bool Screens::change_from(const QWidget* from, const QString& name) {
    if (!from || current() != from)
        return false;
    return change_to(name) == OK;
}

void Screens::change_from_deferred(const QWidget* from, const QString& name) {
    QPointer<Screens> self(this);
    QPointer<const QWidget> source(from);
    // A replaced screen can still exist when the frame ends, so a live source is not enough:
    // change_from compares it with the current screen then.
    loop_.defer([self, source, name] {
        if (self && source)
            self->change_from(source, name);
    });
}

void Screens::stop_listening_once_replaced(QWidget* screen, QObject* source) {
    QPointer<QWidget> guarded(screen);
    connect(this, &Screens::screen_changed, screen, [this, guarded, source] {
        if (guarded && current() != guarded)
            disconnect(source, nullptr, guarded, nullptr);
    });
}

void Screens::add_overlay(QWidget* overlay, int layer) {
    // Taking it out first lets a second call move an overlay: added at layer 1 and then at 5, it
    // is held once, at 5.
    remove_overlay(overlay);
    // An overlay that hid itself stays hidden until it shows itself; any other is shown
    // (a new parent would hide it).
    const bool hidden = overlay->testAttribute(Qt::WA_WState_ExplicitShowHide) && overlay->isHidden();
    overlay->setParent(host_);
    overlay->setGeometry(host_->rect());
    overlays_.emplace(layer, overlay);
    if (!hidden)
        overlay->show();
    restack();
}

void Screens::remove_overlay(QWidget* overlay) {
    for (auto it = overlays_.begin(); it != overlays_.end();) {
        if (it->second == overlay || !it->second)
            it = overlays_.erase(it);
        else
            ++it;
    }
}

void Screens::restack() {
    if (current_)
        current_->lower();
    // The multimap walks the layers upward, so the highest is raised last and ends on top.
    for (auto& [layer, w] : overlays_)
        if (w)
            w->raise();
}

void Screens::layout_children() {
    if (current_)
        current_->setGeometry(host_->rect());
    for (auto& [layer, w] : overlays_)
        if (w)
            w->setGeometry(host_->rect());
}

bool Screens::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize)
        layout_children();
    return QObject::eventFilter(watched, event);
}

} // namespace kestrune
