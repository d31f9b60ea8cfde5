#include "platform/system_info.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace kestrune {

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
    return kernel.isEmpty() ? QStringLiteral("Unknown") : kernel.left(1).toUpper() + kernel.mid(1);
#endif
}

bool is_unix_like(const QString& name) {
    return name == QLatin1String("Linux") || name == QLatin1String("FreeBSD") ||
           name == QLatin1String("NetBSD") || name == QLatin1String("OpenBSD") ||
           name == QLatin1String("BSD");
}

QString executable_path() { return QCoreApplication::applicationFilePath(); }

} // namespace kestrune
