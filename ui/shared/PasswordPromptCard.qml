import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Nivora

// The program's own prompt of the system's authentication: why it asks, what the authentication
// stack asks for, the password field, the stack's messages, the answer and the cancel button.
// The typed text stays in the SecretTextField and goes from there straight to the prompt.
Item {
    id: card
    objectName: "passwordPromptCard"

    required property PasswordPromptBridge prompt
    // Shown until the stack's first question brings its own.
    property string fallbackReason: ""
    property string fallbackCancelTitle: "Cancel"
    property string submitTitle: "Authenticate"
    property string symbol: "lock.fill"
    // Drawn on a raised surface of its own; a window that is the card shows its content only.
    property bool framed: true
    // The cancel button or Escape in the field: the host decides what cancel means.
    signal cancelled()

    readonly property string reason: prompt.reason !== "" ? prompt.reason : fallbackReason
    readonly property string cancelTitle: prompt.cancelTitle !== "" ? prompt.cancelTitle : fallbackCancelTitle
    readonly property bool asking: prompt.awaitingAnswer
    readonly property bool checking: prompt.open && !prompt.awaitingAnswer && prompt.question !== ""

    implicitWidth: 430
    implicitHeight: body.implicitHeight + 2 * 30

    function submit() {
        if (card.asking)
            card.prompt.submit(field)
    }
    // What was typed goes no further than the field: wiped when the user cancels or the
    // conversation ends.
    function cancel() {
        field.clear()
        card.cancelled()
    }
    Connections {
        target: card.prompt
        function onOpenChanged() {
            if (!card.prompt.open)
                field.clear()
        }
    }
    function focusField() {
        if (card.asking)
            field.forceActiveFocus()
    }
    onAskingChanged: focusField()
    Component.onCompleted: focusField()

    Rectangle {
        id: surface
        objectName: "passwordPromptSurface"
        anchors.fill: parent
        visible: card.framed
        radius: 26
        color: DesignSystem.backgroundRaised
        border.width: 1
        border.color: DesignSystem.strokeStrong
        layer.enabled: visible
        layer.effect: DropShadow {
            transparentBorder: true
            color: Qt.rgba(0, 0, 0, 0.55)
            radius: 40
            samples: 81
            verticalOffset: 18
        }
    }

    ColumnLayout {
        id: body
        anchors.fill: parent
        anchors.margins: 30
        spacing: 0

        RowLayout {
            spacing: 14
            Item {
                Layout.preferredWidth: 44
                Layout.preferredHeight: 44
                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: DesignSystem.withAlpha(DesignSystem.accent, 0.12)
                    border.width: 1
                    border.color: DesignSystem.withAlpha(DesignSystem.accent, 0.28)
                }
                SymbolImage {
                    anchors.centerIn: parent
                    symbol: card.symbol
                    size: 19
                    weight: "medium"
                    color: DesignSystem.accent
                    Accessible.ignored: true
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5
                Text {
                    objectName: "passwordPromptEyebrow"
                    text: "SYSTEM AUTHENTICATION"
                    color: DesignSystem.secondaryText
                    font.family: DesignSystem.fontFamily
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    font.letterSpacing: 1.4
                }
                Text {
                    objectName: "passwordPromptReason"
                    Layout.fillWidth: true
                    // The reason as a heading: its first letter upper-cased.
                    text: card.reason.length > 0 ? card.reason.charAt(0).toUpperCase() + card.reason.slice(1) : ""
                    color: DesignSystem.primaryText
                    font.family: DesignSystem.fontFamily
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    font.letterSpacing: -0.4
                    wrapMode: Text.Wrap
                }
            }
        }

        Text {
            objectName: "passwordPromptQuestion"
            Layout.topMargin: 24
            Layout.fillWidth: true
            visible: card.prompt.question !== ""
            text: card.prompt.question
            color: DesignSystem.secondaryText
            font.family: DesignSystem.fontFamily
            font.pixelSize: 11
            font.weight: Font.Medium
            elide: Text.ElideRight
        }

        Rectangle {
            id: fieldBox
            objectName: "passwordPromptFieldBox"
            Layout.topMargin: 8
            Layout.fillWidth: true
            Layout.preferredHeight: 48
            visible: card.prompt.question !== ""
            radius: 14
            color: field.activeFocus ? Qt.rgba(1, 1, 1, 0.075) : DesignSystem.surface
            border.width: 1
            border.color: field.activeFocus ? DesignSystem.withAlpha(DesignSystem.accent, 0.75) : DesignSystem.stroke
            opacity: card.asking ? 1 : 0.6
            Behavior on border.color {
                enabled: !Motion.reduced
                ColorAnimation { duration: 160 }
            }

            SecretTextField {
                id: field
                objectName: "passwordPromptField"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                height: 24
                echo: card.prompt.echo
                readOnly: !card.asking
                color: DesignSystem.primaryText
                font.family: DesignSystem.fontFamily
                font.pixelSize: 15
                Accessible.role: Accessible.EditableText
                Accessible.name: card.prompt.question
                Accessible.passwordEdit: !card.prompt.echo
                onAccepted: card.submit()
                Keys.onEscapePressed: (event) => {
                    event.accepted = true
                    card.cancel()
                }

                Rectangle {
                    id: caret
                    objectName: "passwordPromptCaret"
                    x: Math.min(field.cursorX + (field.length > 0 ? 3 : 0), field.width - width)
                    anchors.verticalCenter: parent.verticalCenter
                    width: 2
                    height: 20
                    radius: 1
                    color: DesignSystem.accent
                    visible: field.activeFocus && card.asking
                    SequentialAnimation on opacity {
                        running: caret.visible && !Motion.reduced
                        loops: Animation.Infinite
                        alwaysRunToEnd: false
                        NumberAnimation { to: 1; duration: 0 }
                        PauseAnimation { duration: 560 }
                        NumberAnimation { to: 0; duration: 160 }
                        PauseAnimation { duration: 360 }
                        NumberAnimation { to: 1; duration: 160 }
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.IBeamCursor
                onPressed: field.forceActiveFocus()
            }
        }

        RowLayout {
            objectName: "passwordPromptMessage"
            Layout.topMargin: 12
            Layout.fillWidth: true
            visible: card.prompt.message !== ""
            spacing: 7
            Accessible.role: Accessible.StaticText
            Accessible.name: card.prompt.message
            SymbolImage {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                symbol: card.prompt.messageIsError ? "exclamationmark.circle" : "info.circle"
                size: 11
                weight: "medium"
                color: card.prompt.messageIsError ? DesignSystem.danger : DesignSystem.secondaryText
                Accessible.ignored: true
            }
            Text {
                objectName: "passwordPromptMessageText"
                Layout.fillWidth: true
                text: card.prompt.message
                color: card.prompt.messageIsError ? DesignSystem.danger : DesignSystem.secondaryText
                font.family: DesignSystem.fontFamily
                font.pixelSize: 11
                font.weight: Font.Medium
                wrapMode: Text.Wrap
                Accessible.ignored: true
            }
        }

        NivoraPrimaryButton {
            objectName: "passwordPromptSubmit"
            Layout.topMargin: 22
            visible: card.prompt.question !== ""
            text: card.checking ? "Checking…" : card.submitTitle
            busy: card.checking
            trailingSymbol: card.checking ? "" : "arrow.right"
            enabled: card.asking
            focusPolicy: Qt.NoFocus
            onClicked: card.submit()
        }

        NivoraSecondaryButton {
            objectName: "passwordPromptCancel"
            Layout.topMargin: 10
            Layout.alignment: Qt.AlignHCenter
            text: card.cancelTitle
            focusPolicy: Qt.NoFocus
            onClicked: card.cancel()
        }
    }
}
