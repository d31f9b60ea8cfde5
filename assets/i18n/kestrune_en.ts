<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name></name>
    <message id="UPDATE_TITLE">
        <source>UPDATE_TITLE</source>
        <translation>Updating Kestrune</translation>
    </message>
    <message id="UPDATE_RETRY">
        <source>UPDATE_RETRY</source>
        <translation>Retry</translation>
    </message>
    <message id="UPDATE_CONTINUE">
        <source>UPDATE_CONTINUE</source>
        <translation>Continue without updating</translation>
    </message>
    <message id="UPDATE_CHECKING">
        <source>UPDATE_CHECKING</source>
        <translation>Checking for updates…</translation>
    </message>
    <message id="UPDATE_DOWNLOADING">
        <source>UPDATE_DOWNLOADING</source>
        <translation>Downloading the update…</translation>
    </message>
    <message id="UPDATE_VERIFYING">
        <source>UPDATE_VERIFYING</source>
        <translation>Verifying the download…</translation>
    </message>
    <message id="UPDATE_INSTALLING">
        <source>UPDATE_INSTALLING</source>
        <translation>Installing the update…</translation>
    </message>
    <message id="UPDATE_CHECK_FAILED">
        <source>UPDATE_CHECK_FAILED</source>
        <translation>Could not check for updates. You can try again or continue with this version.</translation>
    </message>
    <message id="UPDATE_ERROR">
        <source>UPDATE_ERROR</source>
        <translation>The update could not be downloaded. Please try again.</translation>
    </message>
    <message id="UPDATE_UNSUPPORTED">
        <source>UPDATE_UNSUPPORTED</source>
        <translation>No update is available for %1.</translation>
    </message>
    <message id="UPDATE_ERROR_SHA">
        <source>UPDATE_ERROR_SHA</source>
        <translation>The downloaded update is damaged and was not installed. Please try again.</translation>
    </message>
    <message id="UPDATE_ERROR_REPLACE">
        <source>UPDATE_ERROR_REPLACE</source>
        <translation>The update could not be installed. Your current version has been kept.</translation>
    </message>
    <message id="UPDATE_ANDROID_LAUNCHED">
        <source>UPDATE_ANDROID_LAUNCHED</source>
        <translation>The system installer has been opened. Follow its steps to finish the update.</translation>
    </message>
    <message id="UPDATE_ANDROID_MANUAL">
        <source>UPDATE_ANDROID_MANUAL</source>
        <translation>The installer could not be opened. The update was saved to %1; install it by hand.</translation>
    </message>
</context>
</TS>
