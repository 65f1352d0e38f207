import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Nivora

// The gate over a protected application: which application is locked, the face check's progress
// in the status capsule and the camera notch, the system's authentication as the other way in,
// and the way back to the other applications. While the system's authentication asks, its
// password card is drawn over the gate.
Rectangle {
    id: screen
    objectName: "appUnlockGateView"

    required property AppUnlockGateBridge gate

    readonly property color stateTint: {
        switch (gate.tint) {
        case AppUnlockGateBridge.Warning: return DesignSystem.warning
        case AppUnlockGateBridge.Danger: return DesignSystem.danger
        case AppUnlockGateBridge.Success: return DesignSystem.success
        default: return DesignSystem.accent
        }
    }
    // The system's authentication shows its card over the gate.
    readonly property bool promptShown: gate.usingSystemAuthentication && gate.prompt.open

    color: DesignSystem.background
    focus: true

    // Escape: the card's cancel while the system's authentication runs, else "Back to other apps".
    Keys.onEscapePressed: (event) => {
        event.accepted = true
        if (gate.usingSystemAuthentication)
            gate.cancelSystemAuthentication()
        else
            gate.leave()
    }
    onPromptShownChanged: if (!promptShown) screen.forceActiveFocus()

    Item {
        id: content
        anchors.fill: parent

        // The background: a glow of the state's colour from the centre.
        Item {
            id: glowLayer
            anchors.fill: parent
            Accessible.ignored: true
            property color glow: screen.stateTint
            Behavior on glow {
                enabled: !Motion.reduced
                ColorAnimation { duration: 280; easing.type: Easing.BezierSpline; easing.bezierCurve: DesignSystem.easeInOut }
            }
            RadialGradient {
                objectName: "gateBackgroundGlow"
                anchors.fill: parent
                horizontalRadius: 430
                verticalRadius: 430
                gradient: Gradient {
                    GradientStop { position: 0.0; color: DesignSystem.withAlpha(glowLayer.glow, 0.10) }
                    GradientStop { position: 10 / 430; color: DesignSystem.withAlpha(glowLayer.glow, 0.10) }
                    GradientStop { position: 1.0; color: DesignSystem.withAlpha(glowLayer.glow, 0) }
                }
            }
        }

        ColumnLayout {
            objectName: "gateCentre"
            anchors.centerIn: parent
            spacing: 0

            Rectangle {
                objectName: "gateIconTile"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 86
                Layout.preferredHeight: 86
                radius: 26
                color: Qt.rgba(1, 1, 1, 0.08)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.12)
                ApplicationIconImage {
                    id: icon
                    objectName: "gateApplicationIcon"
                    anchors.fill: parent
                    anchors.margins: 17
                    icon: screen.gate.applicationIcon
                }
                SymbolImage {
                    anchors.centerIn: parent
                    visible: !icon.valid
                    symbol: "lock.fill"
                    size: 30
                    weight: "light"
                    color: DesignSystem.secondaryText
                }
            }
            Text {
                objectName: "gateApplicationName"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                Layout.maximumWidth: 640
                text: screen.gate.applicationName
                color: DesignSystem.primaryText
                font.family: DesignSystem.fontFamily
                font.pixelSize: 28
                font.weight: Font.Medium
                font.letterSpacing: -1.2
                elide: Text.ElideRight
            }
            Text {
                objectName: "gateSubtitle"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                text: "Nivora is protecting this app"
                color: DesignSystem.secondaryText
                font.family: DesignSystem.fontFamily
                font.pixelSize: 12
            }

            Rectangle {
                objectName: "gateStatusCapsule"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 26
                Layout.maximumWidth: 640
                implicitWidth: status.implicitWidth + 28
                implicitHeight: 36
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.05)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.09)
                Accessible.role: Accessible.StaticText
                Accessible.name: screen.gate.notchDetail

                RowLayout {
                    id: status
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 28)
                    spacing: 9
                    SymbolImage {
                        objectName: "gateStatusSymbol"
                        symbol: screen.gate.notchSymbol
                        size: 13
                        weight: "medium"
                        color: screen.stateTint
                        Accessible.ignored: true
                    }
                    FadingText {
                        objectName: "gateStatusText"
                        Layout.fillWidth: true
                        text: screen.gate.notchDetail
                        color: DesignSystem.secondaryText
                        font.family: DesignSystem.fontFamily
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        elide: Text.ElideRight
                        Accessible.ignored: true
                    }
                }
            }

            ColumnLayout {
                objectName: "gateActions"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                Layout.preferredWidth: 430
                spacing: 10

                NivoraPrimaryButton {
                    objectName: "gateSystemAuthenticationButton"
                    text: screen.gate.usingSystemAuthentication ? "Waiting for the system…" : "Use Fingerprint or Password"
                    symbol: "touchid"
                    symbolSize: 18
                    symbolWeight: "medium"
                    busy: screen.gate.usingSystemAuthentication
                    trailingSymbol: "arrow.right"
                    enabled: screen.gate.canAuthenticateWithSystem
                    focusPolicy: Qt.NoFocus
                    onClicked: screen.gate.authenticateWithSystem()
                }
                Text {
                    objectName: "gateSystemAuthenticationNote"
                    Layout.fillWidth: true
                    text: "Uses the system’s secure authentication. Password and fingerprint remain available when configured."
                    color: DesignSystem.secondaryText
                    font.family: DesignSystem.fontFamily
                    font.pixelSize: 10
                    lineHeightMode: Text.FixedHeight
                    lineHeight: Math.ceil(fontMetrics.height) + 3
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    FontMetrics {
                        id: fontMetrics
                        font.family: DesignSystem.fontFamily
                        font.pixelSize: 10
                    }
                }
            }

            Row {
                objectName: "gateSystemAuthenticationError"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 14
                visible: screen.gate.systemAuthenticationError !== ""
                spacing: 6
                Accessible.role: Accessible.StaticText
                Accessible.name: "Authentication error: " + screen.gate.systemAuthenticationError
                SymbolImage {
                    y: Math.round((errorText.font.pixelSize * 1.3 - height) / 2)
                    symbol: "exclamationmark.circle"
                    size: 10
                    weight: "medium"
                    color: DesignSystem.danger
                    Accessible.ignored: true
                }
                Text {
                    id: errorText
                    objectName: "gateSystemAuthenticationErrorText"
                    width: Math.min(implicitWidth, 414)
                    text: screen.gate.systemAuthenticationError
                    color: DesignSystem.danger
                    font.family: DesignSystem.fontFamily
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    wrapMode: Text.Wrap
                    Accessible.ignored: true
                }
            }
        }

        Text {
            objectName: "gateFooter"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 26
            text: "Authentication required · app privacy layer · system login is unchanged"
            color: DesignSystem.tertiaryText
            font.family: DesignSystem.fontFamily
            font.pixelSize: 10
            font.weight: Font.Medium
        }

        CameraNotchView {
            objectName: "gateNotch"
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            title: screen.gate.notchTitle
            detail: screen.gate.notchDetail
            symbol: screen.gate.notchSymbol
            tint: screen.stateTint
            eventID: screen.gate.stateEvent
            isActive: screen.gate.notchActive
            style: CameraNotchView.Style.ScreenEdge
        }
    }

    // The system's authentication: the gate blurred and dimmed under its password card.
    Item {
        id: promptLayer
        objectName: "gatePromptLayer"
        anchors.fill: parent
        visible: opacity > 0
        opacity: screen.promptShown ? 1 : 0
        Behavior on opacity {
            enabled: !Motion.reduced
            NumberAnimation { duration: 180; easing.type: Easing.BezierSpline; easing.bezierCurve: DesignSystem.easeOut }
        }

        FastBlur {
            anchors.fill: parent
            source: content
            radius: 48
            visible: promptLayer.visible
        }
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.5)
        }
        MouseArea {
            // Clicks stay with the card.
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
        }
        PasswordPromptCard {
            id: card
            objectName: "gatePasswordCard"
            anchors.centerIn: parent
            width: 430
            height: implicitHeight
            prompt: screen.gate.prompt
            fallbackReason: screen.gate.reason
            fallbackCancelTitle: "Return to locked app"
            submitTitle: "Unlock"
            symbol: "touchid"
            scale: promptLayer.opacity < 1 ? 0.97 + 0.03 * promptLayer.opacity : 1
            onCancelled: screen.gate.cancelSystemAuthentication()
        }
    }

    // The way back stays in reach while the password card shows.
    RowLayout {
        objectName: "gateTopBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 28
        anchors.rightMargin: 28
        anchors.topMargin: 18

        AppMark {
            compact: true
            opacity: 0.72
        }
        Item { Layout.fillWidth: true }
        NivoraSecondaryButton {
            objectName: "gateLeaveButton"
            text: "Back to other apps"
            symbol: "arrow.left"
            focusPolicy: Qt.NoFocus
            Accessible.description: "Keeps this app locked and returns to your previous app"
            onClicked: screen.gate.leave()
        }
    }
}
