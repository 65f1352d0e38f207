import QtQuick
import Nivora

// The small window that asks for the account password before protection is weakened (pausing,
// unprotecting an application, quitting).
Rectangle {
    id: dialog
    objectName: "passwordPromptDialog"
    required property PasswordPromptBridge prompt

    color: DesignSystem.backgroundRaised
    focus: true
    Keys.onEscapePressed: dialog.prompt.cancel()
    implicitWidth: 440
    implicitHeight: card.implicitHeight

    PasswordPromptCard {
        id: card
        objectName: "passwordPromptDialogCard"
        anchors.fill: parent
        framed: false
        prompt: dialog.prompt
        fallbackCancelTitle: "Cancel"
        submitTitle: "Authenticate"
        onCancelled: dialog.prompt.cancel()
    }
}
