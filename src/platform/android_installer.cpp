/*
 * Passes a package path to a static Java method through JNI and returns its answer as text. The
 * platform macro decides at compile time which of the two implementations exists, and the factory
 * at the end hands out that one.
 */
#include "platform/android_installer.h"

#if defined(Q_OS_ANDROID)
#include <QJniEnvironment>
#include <QJniObject>
#endif

namespace kestrune {
namespace {

#if defined(Q_OS_ANDROID)
constexpr char INSTALLER_CLASS[] = "com/kestrune/KestruneInstaller";

class JniInstaller final : public AndroidInstaller {
public:
    bool available() const override {
        QJniEnvironment env;
        return env.findClass(INSTALLER_CLASS) != nullptr;
    }

    QString install_apk(const QString& absolute_path) override {
        const QJniObject path = QJniObject::fromString(absolute_path);
        // The signature has to match the Java method exactly: one String in, one String out.
        const QJniObject result = QJniObject::callStaticObjectMethod(
            INSTALLER_CLASS, "installApk", "(Ljava/lang/String;)Ljava/lang/String;", path.object<jstring>());
        QJniEnvironment env;
        if (env.checkAndClearExceptions())
            return QStringLiteral("installApk failed");
        return result.isValid() ? result.toString() : QString();
    }
};
#else
class NoInstaller final : public AndroidInstaller {
public:
    bool available() const override { return false; }
    // Not empty, so a caller that skips available() still gets an error instead of "started".
    QString install_apk(const QString&) override { return QStringLiteral("not android"); }
};
#endif

} // namespace

std::unique_ptr<AndroidInstaller> make_android_installer() {
#if defined(Q_OS_ANDROID)
    return std::make_unique<JniInstaller>();
#else
    return std::make_unique<NoInstaller>();
#endif
}

} // namespace kestrune
