/*
 * System facts come mostly from Qt, with compile-time branches where platforms differ and fallback
 * values where an answer may be missing. No result is kept between calls.
 */
#include "platform/system_info.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>

#include <QtGlobal>

namespace kestrune {

// Order matters: Qt defines Q_OS_LINUX on Android as well, and Q_OS_BSD4 on the BSDs named before
// it, so the more specific tests come first.
QString os_name() {
#if defined(Q_OS_ANDROID)
    return QStringLiteral("Android");
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux");
#elif defined(Q_OS_FREEBSD)
    return QStringLiteral("FreeBSD");
#elif defined(Q_OS_NETBSD)
    return QStringLiteral("NetBSD");
#elif defined(Q_OS_OPENBSD)
    return QStringLiteral("OpenBSD");
#elif defined(Q_OS_BSD4) && !defined(Q_OS_DARWIN)
    return QStringLiteral("BSD");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#elif defined(Q_OS_IOS)
    return QStringLiteral("iOS");
#else
    const QString kernel = QSysInfo::kernelType();
    // A kernel type of "haiku" is returned as "Haiku".
    return kernel.isEmpty() ? QStringLiteral("Unknown") : kernel.left(1).toUpper() + kernel.mid(1);
#endif
}

// The comparison is case-sensitive and expects the spellings os_name() returns; "Android" and
// "macOS" give false.
bool is_unix_like(const QString& name) {
    return name == QLatin1String("Linux") || name == QLatin1String("FreeBSD") ||
           name == QLatin1String("NetBSD") || name == QLatin1String("OpenBSD") ||
           name == QLatin1String("BSD");
}

QString executable_path() { return QCoreApplication::applicationFilePath(); }

QString os_model() {
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    QFile dmi(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (dmi.open(QIODevice::ReadOnly)) {
        // A short firmware text; read bounded all the same.
        const QString name = QString::fromUtf8(dmi.read(256)).trimmed();
        // A blank name, like a file that cannot be opened, falls through to Qt's product name.
        if (!name.isEmpty())
            return name;
    }
#endif
    return QSysInfo::prettyProductName();
}

QString system_locale() { return QLocale::system().name(); }

QString screen_size_text() {
    // Without a QGuiApplication, as in a console program, the cast gives null and no screen is
    // asked for.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    // In device pixels: a scaled desktop reports its logical size otherwise.
    const QSize size = screen ? (QSizeF(screen->size()) * screen->devicePixelRatio()).toSize() : QSize(0, 0);
    // A logical 1280x720 at ratio 1.5 comes out as 1920x1080.
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

QString engine_version() { return QString::fromLatin1(qVersion()); }

} // namespace kestrune
