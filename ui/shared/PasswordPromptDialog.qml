import QtQuick
import Nivora

// The small window that asks for the account password before protection is weakened (pausing,
// unprotecting an application, quitting).
Rectangle {
    id: dialog
    objectName: "passwordPromptDialog"
    required property PasswordPromptBridge prompt

    color: DesignSystem.background
    focus: true
    Keys.onEscapePressed: dialog.prompt.cancel()
    implicitWidth: 470
    implicitHeight: card.implicitHeight + 40

    PasswordPromptCard {
        id: card
        objectName: "passwordPromptDialogCard"
        anchors.fill: parent
        anchors.margins: 20
        prompt: dialog.prompt
        fallbackCancelTitle: "Cancel"
        submitTitle: "Authenticate"
        onCancelled: dialog.prompt.cancel()
    }
}
