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
    <message id="LOGIN_SUBMIT">
        <source>LOGIN_SUBMIT</source>
        <translation>Log in</translation>
    </message>
    <message id="LOGIN_IN_PROGRESS">
        <source>LOGIN_IN_PROGRESS</source>
        <translation>Logging in…</translation>
    </message>
    <message id="LOGIN_RESUMING">
        <source>LOGIN_RESUMING</source>
        <translation>Resuming your session…</translation>
    </message>
    <message id="FORM_FILL_ALL_FIELDS">
        <source>FORM_FILL_ALL_FIELDS</source>
        <translation>Please fill in all fields.</translation>
    </message>
    <message id="ERROR_NETWORK">
        <source>ERROR_NETWORK</source>
        <translation>Could not reach the server. Check your connection and try again.</translation>
    </message>
    <message id="LOGIN_INVALID_CREDENTIALS">
        <source>LOGIN_INVALID_CREDENTIALS</source>
        <translation>Wrong user name or password.</translation>
    </message>
    <message id="ERROR_INTERNAL">
        <source>ERROR_INTERNAL</source>
        <translation>The server had a problem. Please try again later.</translation>
    </message>
    <message id="ERROR_UNKNOWN">
        <source>ERROR_UNKNOWN</source>
        <translation>Something went wrong. Please try again.</translation>
    </message>
    <message id="NET_CANNOT_CONNECT">
        <source>NET_CANNOT_CONNECT</source>
        <translation>Could not start a connection to the server.</translation>
    </message>
    <message id="NET_CONNECTION_FAILED">
        <source>NET_CONNECTION_FAILED</source>
        <translation>The connection to the server failed.</translation>
    </message>
    <message id="NET_CONNECTION_TIMEOUT">
        <source>NET_CONNECTION_TIMEOUT</source>
        <translation>The server took too long to accept the connection.</translation>
    </message>
    <message id="NET_TLS_INIT_FAILED">
        <source>NET_TLS_INIT_FAILED</source>
        <translation>The secure connection could not be set up.</translation>
    </message>
    <message id="NET_TLS_HANDSHAKE_FAILED">
        <source>NET_TLS_HANDSHAKE_FAILED</source>
        <translation>The server's identity could not be verified.</translation>
    </message>
    <message id="NET_TLS_HANDSHAKE_TIMEOUT">
        <source>NET_TLS_HANDSHAKE_TIMEOUT</source>
        <translation>The secure connection took too long to set up.</translation>
    </message>
    <message id="NET_RESPONSE_TIMEOUT">
        <source>NET_RESPONSE_TIMEOUT</source>
        <translation>The server did not answer in time.</translation>
    </message>
    <message id="NET_INVALID_RESPONSE">
        <source>NET_INVALID_RESPONSE</source>
        <translation>The server sent an invalid answer.</translation>
    </message>
    <message id="NET_UNEXPECTED_RESPONSE">
        <source>NET_UNEXPECTED_RESPONSE</source>
        <translation>The server sent an unexpected answer.</translation>
    </message>
    <message id="AUTH_FAILED">
        <source>AUTH_FAILED</source>
        <translation>Your session has expired. Please log in again.</translation>
    </message>
    <message id="REGISTER_SUBMIT">
        <source>REGISTER_SUBMIT</source>
        <translation>Create account</translation>
    </message>
    <message id="REGISTER_IN_PROGRESS">
        <source>REGISTER_IN_PROGRESS</source>
        <translation>Creating account…</translation>
    </message>
    <message id="REGISTER_PASSWORD_TOO_SHORT">
        <source>REGISTER_PASSWORD_TOO_SHORT</source>
        <translation>The password must have at least %1 characters.</translation>
    </message>
    <message id="REGISTER_PASSWORD_TOO_LONG">
        <source>REGISTER_PASSWORD_TOO_LONG</source>
        <translation>The password must have at most %1 characters.</translation>
    </message>
    <message id="REGISTER_PASSWORD_MISMATCH">
        <source>REGISTER_PASSWORD_MISMATCH</source>
        <translation>The passwords do not match.</translation>
    </message>
    <message id="REGISTER_USERNAME_LENGTH">
        <source>REGISTER_USERNAME_LENGTH</source>
        <translation>The user name must have between %1 and %2 characters.</translation>
    </message>
    <message id="REGISTER_EMAIL_INVALID">
        <source>REGISTER_EMAIL_INVALID</source>
        <translation>This e-mail address is not valid.</translation>
    </message>
    <message id="REGISTER_PASSWORD_TOO_COMMON">
        <source>REGISTER_PASSWORD_TOO_COMMON</source>
        <translation>This password is too common. Please choose another.</translation>
    </message>
    <message id="REGISTER_USERNAME_TAKEN">
        <source>REGISTER_USERNAME_TAKEN</source>
        <translation>This user name is already taken.</translation>
    </message>
    <message id="REGISTER_EMAIL_TAKEN">
        <source>REGISTER_EMAIL_TAKEN</source>
        <translation>This e-mail address is already in use.</translation>
    </message>
    <message id="REGISTER_SUCCESS">
        <source>REGISTER_SUCCESS</source>
        <translation>Account created. Go back and log in.</translation>
    </message>
    <message id="MAINMENU_CONNECTING">
        <source>MAINMENU_CONNECTING</source>
        <translation>Connecting…</translation>
    </message>
    <message id="MAINMENU_DISCONNECTED">
        <source>MAINMENU_DISCONNECTED</source>
        <translation>Disconnected from the server.</translation>
    </message>
    <message id="MAINMENU_RETRYING">
        <source>MAINMENU_RETRYING</source>
        <translation>Trying again in %1 s…</translation>
    </message>
    <message id="MAINMENU_SEARCHING">
        <source>MAINMENU_SEARCHING</source>
        <translation>Searching for an opponent…</translation>
    </message>
    <message id="MAINMENU_MATCH_FOUND">
        <source>MAINMENU_MATCH_FOUND</source>
        <translation>Match found against %1!</translation>
    </message>
    <message id="MAINMENU_MATCH_FOUND_NO_NAME">
        <source>MAINMENU_MATCH_FOUND_NO_NAME</source>
        <translation>Match found!</translation>
    </message>
    <message id="UPDATE_REQUIRED">
        <source>UPDATE_REQUIRED</source>
        <translation>This version is out of date and must be updated before you can log in. Please try again in a moment.</translation>
    </message>
</context>
</TS>
