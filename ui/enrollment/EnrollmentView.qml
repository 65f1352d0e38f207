import QtQuick
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Nivora

// Enrols a face profile: the live camera with a face guide, the direction for each of the five
// samples, the progress and, at the end, the completion panel. Without camera access it shows the
// camera permission screen instead. Owns one enrolment session for as long as it is shown.
Rectangle {
    id: view
    objectName: "enrollmentView"
    required property AppBridge app
    readonly property CameraBridge camera: app.camera
    readonly property EnrollmentBridge session: app.makeEnrollmentSession(view)
    signal dismissRequested()

    readonly property var stepTitles: ["Look straight", "Turn slightly left", "Turn slightly right", "Relax your expression", "Final forward look"]
    readonly property bool authorized: camera.permission === CameraAccess.Authorized
    readonly property bool isComplete: session.isComplete
    readonly property int guidance: session.guidance
    readonly property color statusTint: {
        if (isComplete || guidance === FaceGuidanceValue.Valid)
            return DesignSystem.success
        if (guidance === FaceGuidanceValue.MultipleFaces || guidance === FaceGuidanceValue.PoorQuality)
            return DesignSystem.warning
        return DesignSystem.accent
    }
    readonly property string guidanceSymbol: ["face.dashed", "person.2.fill", "arrow.up.left.and.arrow.down.right",
        "viewfinder", "camera.aperture", "checkmark"][guidance]
    readonly property string guidanceTitle: ["Looking for a face", "One person at a time", "Move a little closer",
        "Center your face in the guide", "Improve lighting and hold still", "Face found"][guidance]
    function helperText(guidance, cameraHasFrames) {
        if (session.isCapturingSample)
            return "Creating a private representation…"
        switch (guidance) {
        case FaceGuidanceValue.NoFace:
            return cameraHasFrames ? "Look toward the camera above the display." : "Starting the camera…"
        case FaceGuidanceValue.MultipleFaces: return "Keep only one person in view."
        case FaceGuidanceValue.TooSmall: return "Move a little closer to the display."
        case FaceGuidanceValue.OffCenter: return "Move your face toward the centre guide."
        case FaceGuidanceValue.PoorQuality: return "Use even lighting and hold still."
        default: return "Hold still. Capture happens automatically."
        }
    }
    function twoDigits(value) { return (value < 10 ? "0" : "") + value }
    function finish() {
        session.stop()
        dismissRequested()
    }

    color: DesignSystem.background
    implicitWidth: 1040
    implicitHeight: 700

    Component.onCompleted: {
        camera.refreshPermission()
        if (authorized)
            session.start()
    }
    Component.onDestruction: session.stop()

    // The camera is off while the program is in the background.
    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive) {
                if (view.authorized && !view.isComplete)
                    view.session.start()
            } else {
                view.session.stop()
            }
        }
    }

    Shortcut {
        sequences: [StandardKey.Cancel]
        enabled: !errorAlert.presented
        onActivated: view.finish()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        enabled: view.isComplete && !errorAlert.presented
        onActivated: view.finish()
    }

    CameraPermissionView {
        objectName: "enrollmentPermission"
        anchors.fill: parent
        visible: !view.authorized
        permission: view.camera.permission
        onRequest: view.session.start()
    }

    ColumnLayout {
        objectName: "enrollmentWorkspace"
        anchors.fill: parent
        visible: view.authorized
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.topMargin: 20
            Layout.bottomMargin: 20
            spacing: 12
            AppMark { compact: true }
            Rectangle { Layout.preferredWidth: 1; Layout.preferredHeight: 18; color: DesignSystem.stroke }
            NivoraText {
                text: "Face enrolment"
                color: DesignSystem.secondaryText
                font.pixelSize: 11
                font.weight: Font.Medium
            }
            Item { Layout.fillWidth: true }
            NivoraSecondaryButton {
                objectName: "enrollmentCancelButton"
                text: "Cancel"
                onClicked: view.finish()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.leftMargin: 28
            Layout.rightMargin: 28
            Layout.bottomMargin: 28
            spacing: 28

            // The brief.
            Rectangle {
                objectName: "enrollmentBrief"
                Layout.preferredWidth: 300
                Layout.fillHeight: true
                radius: 24
                color: DesignSystem.surface
                border.width: 1
                border.color: DesignSystem.stroke

                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 24
                    spacing: 0

                    RowLayout {
                        spacing: 8
                        Rectangle {
                            width: 6; height: 6; radius: 3
                            color: view.isComplete ? DesignSystem.success : DesignSystem.accent
                        }
                        NivoraText {
                            objectName: "briefStatus"
                            text: view.isComplete ? "Profile ready" : "Guided capture"
                            color: DesignSystem.secondaryText
                            font.pixelSize: 11
                            font.weight: Font.Medium
                        }
                    }
                    NivoraText {
                        objectName: "briefTitle"
                        Layout.topMargin: 17
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: view.isComplete ? "That’s you,\nsecured locally." : "Five looks.\nOne private profile."
                        font.pixelSize: 29
                        font.weight: Font.Medium
                        font.letterSpacing: -1.5
                    }
                    NivoraText {
                        objectName: "briefBody"
                        Layout.topMargin: 14
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        lineHeightMode: Text.FixedHeight
                        lineHeight: 19
                        text: view.isComplete
                              ? "Your derived face representations are now stored in this computer’s keyring."
                              : "Samples capture automatically. Follow each direction and hold still for a moment."
                        color: DesignSystem.secondaryText
                        font.pixelSize: 12
                    }

                    ColumnLayout {
                        objectName: "progressBlock"
                        Layout.topMargin: 25
                        Layout.fillWidth: true
                        spacing: 9
                        Accessible.role: Accessible.StaticText
                        Accessible.name: view.session.sampleCount + " of " + view.session.requiredSamples + " samples captured"
                        RowLayout {
                            spacing: 6
                            NivoraText {
                                objectName: "sampleCountText"
                                text: view.twoDigits(view.session.sampleCount)
                                font.pixelSize: 24
                                font.weight: Font.Medium
                            }
                            NivoraText {
                                Layout.alignment: Qt.AlignBaseline
                                text: "of 05 samples"
                                color: DesignSystem.tertiaryText
                                font.pixelSize: 10
                                font.weight: Font.Medium
                            }
                            Item { Layout.fillWidth: true }
                        }
                        Item {
                            id: bar
                            Layout.fillWidth: true
                            Layout.preferredHeight: 3
                            Rectangle {
                                anchors.fill: parent
                                radius: 1.5
                                color: Qt.rgba(1, 1, 1, 0.08)
                            }
                            Rectangle {
                                objectName: "progressFill"
                                height: parent.height
                                radius: 1.5
                                width: bar.width * Math.min(view.session.sampleCount, 5) / 5
                                color: view.isComplete ? DesignSystem.success : DesignSystem.accent
                                Behavior on width {
                                    enabled: !Motion.reduced
                                    NumberAnimation { duration: 320; easing.type: Easing.OutBack; easing.overshoot: DesignSystem.springOvershoot(0.78) }
                                }
                            }
                        }
                    }

                    ColumnLayout {
                        Layout.topMargin: 18
                        Layout.fillWidth: true
                        spacing: 2
                        Repeater {
                            model: view.stepTitles
                            EnrollmentStepRow {
                                objectName: "stepRow"
                                required property int index
                                required property string modelData
                                Layout.fillWidth: true
                                number: index + 1
                                title: modelData
                                isComplete: index < view.session.sampleCount
                                isCurrent: index === view.session.sampleCount && !view.isComplete
                            }
                        }
                    }

                    Item { Layout.fillHeight: true; Layout.minimumHeight: 16 }

                    RowLayout {
                        spacing: 6
                        SymbolImage { symbol: "lock.fill"; size: 10; weight: "medium"; color: DesignSystem.tertiaryText }
                        NivoraText {
                            text: "No camera image is saved"
                            color: DesignSystem.tertiaryText
                            font.pixelSize: 10
                            font.weight: Font.Medium
                        }
                    }

                    NivoraPrimaryButton {
                        objectName: "enrollmentDoneButton"
                        visible: view.isComplete
                        Layout.topMargin: 18
                        text: "Done"
                        trailingSymbol: "checkmark"
                        onClicked: view.finish()
                    }
                }
            }

            // The camera card.
            Item {
                id: card
                objectName: "cameraCard"
                Layout.fillWidth: true
                Layout.fillHeight: true

                Rectangle {
                    id: cardShape
                    anchors.fill: parent
                    radius: 28
                    color: DesignSystem.backgroundRaised
                    layer.enabled: true
                    layer.effect: DropShadow {
                        transparentBorder: true
                        color: Qt.rgba(0, 0, 0, 0.28)
                        radius: 24
                        samples: 49
                        verticalOffset: 12
                    }
                }

                Item {
                    anchors.fill: parent
                    layer.enabled: true
                    layer.effect: OpacityMask {
                        maskSource: Rectangle { width: card.width; height: card.height; radius: 28 }
                    }

                    // The live camera panel.
                    Item {
                        objectName: "livePanel"
                        anchors.fill: parent
                        opacity: view.isComplete ? 0 : 1
                        visible: opacity > 0
                        Behavior on opacity {
                            enabled: !Motion.reduced
                            NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: DesignSystem.easeInOut }
                        }

                        CameraPreviewItem {
                            objectName: "cameraPreview"
                            anchors.fill: parent
                            camera: view.camera
                        }
                        Rectangle {
                            anchors.fill: parent
                            gradient: Gradient {
                                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.42) }
                                GradientStop { position: 0.5; color: "transparent" }
                                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.72) }
                            }
                        }

                        ColumnLayout {
                            anchors.fill: parent
                            anchors.margins: 18
                            spacing: 0

                            Rectangle {
                                objectName: "captureHeader"
                                Layout.fillWidth: true
                                Layout.preferredHeight: 42
                                radius: 13
                                color: Qt.rgba(0, 0, 0, 0.54)
                                border.width: 1
                                border.color: Qt.rgba(1, 1, 1, 0.1)
                                Accessible.role: Accessible.StaticText
                                Accessible.name: cameraStatus.text + ", " + captureLine.text
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 14
                                    anchors.rightMargin: 14
                                    spacing: 7
                                    Rectangle {
                                        width: 6; height: 6; radius: 3
                                        color: view.camera.hasReceivedFrame ? DesignSystem.success : DesignSystem.warning
                                    }
                                    NivoraText {
                                        id: cameraStatus
                                        objectName: "cameraStatus"
                                        text: view.camera.hasReceivedFrame ? "Camera live" : "Starting camera"
                                        color: Qt.rgba(1, 1, 1, 0.82)
                                        font.pixelSize: 10
                                        font.weight: Font.Medium
                                    }
                                    Item { Layout.fillWidth: true; Layout.minimumWidth: 12 }
                                    NivoraText {
                                        id: captureLine
                                        objectName: "captureLine"
                                        Layout.maximumWidth: card.width * 0.6
                                        text: Math.min(view.session.sampleCount + 1, view.session.requiredSamples) + " of " + view.session.requiredSamples + "  ·  " + view.session.poseInstruction
                                        maximumLineCount: 1
                                        elide: Text.ElideRight
                                        color: Qt.rgba(1, 1, 1, 0.72)
                                        font.pixelSize: 10
                                        font.weight: Font.Medium
                                    }
                                }
                            }

                            Item { Layout.fillHeight: true }
                            FaceGuide {
                                Layout.alignment: Qt.AlignHCenter
                                tint: view.statusTint
                                isFaceReady: view.guidance === FaceGuidanceValue.Valid
                                captureEvent: view.session.captureEvent
                                reduceMotion: Motion.reduced
                            }
                            Item { Layout.fillHeight: true }

                            Rectangle {
                                objectName: "guidancePanel"
                                Layout.fillWidth: true
                                Layout.minimumHeight: 62
                                Layout.preferredHeight: Math.max(62, guidanceTexts.implicitHeight + 20)
                                radius: 15
                                color: Qt.rgba(0, 0, 0, 0.58)
                                border.width: 1
                                border.color: Qt.rgba(1, 1, 1, 0.1)
                                RowLayout {
                                    anchors.fill: parent
                                    anchors.leftMargin: 14
                                    anchors.rightMargin: 14
                                    spacing: 12
                                    Rectangle {
                                        Layout.preferredWidth: 34
                                        Layout.preferredHeight: 34
                                        radius: 17
                                        color: DesignSystem.withAlpha(view.statusTint, 0.17)
                                        Accessible.ignored: true
                                        SymbolImage {
                                            objectName: "guidanceSymbol"
                                            anchors.centerIn: parent
                                            symbol: view.guidanceSymbol
                                            size: 14
                                            weight: "semibold"
                                            color: view.statusTint
                                        }
                                    }
                                    ColumnLayout {
                                        id: guidanceTexts
                                        Layout.fillWidth: true
                                        spacing: 3
                                        NivoraText {
                                            objectName: "guidanceTitle"
                                            Layout.fillWidth: true
                                            text: view.guidanceTitle
                                            color: Qt.rgba(1, 1, 1, 0.94)
                                            font.pixelSize: 11
                                            font.weight: Font.Medium
                                        }
                                        NivoraText {
                                            objectName: "guidanceDetail"
                                            Layout.fillWidth: true
                                            text: view.helperText(view.guidance, view.camera.hasReceivedFrame)
                                            color: Qt.rgba(1, 1, 1, 0.54)
                                            font.pixelSize: 10
                                            wrapMode: Text.WordWrap
                                            maximumLineCount: 2
                                            elide: Text.ElideRight
                                        }
                                    }
                                }
                            }
                        }
                    }

                    // The completion panel.
                    Rectangle {
                        objectName: "completionPanel"
                        anchors.fill: parent
                        color: DesignSystem.backgroundRaised
                        opacity: view.isComplete ? 1 : 0
                        visible: opacity > 0
                        scale: view.isComplete ? 1 : 0.985
                        Behavior on opacity {
                            enabled: !Motion.reduced
                            NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: DesignSystem.easeInOut }
                        }
                        Behavior on scale {
                            enabled: !Motion.reduced
                            NumberAnimation { duration: 300; easing.type: Easing.BezierSpline; easing.bezierCurve: DesignSystem.easeInOut }
                        }
                        Accessible.role: Accessible.StaticText
                        Accessible.name: "Capture complete. Five face representations are secured in this computer’s keyring. No photos were saved."

                        RadialGradient {
                            anchors.centerIn: parent
                            width: 500
                            height: 500
                            gradient: Gradient {
                                GradientStop { position: 0.0; color: DesignSystem.withAlpha(DesignSystem.success, 0.1) }
                                GradientStop { position: 0.4; color: DesignSystem.withAlpha(DesignSystem.success, 0.07) }
                                GradientStop { position: 0.7; color: "transparent" }
                            }
                        }

                        ColumnLayout {
                            anchors.centerIn: parent
                            spacing: 0
                            Rectangle {
                                Layout.alignment: Qt.AlignHCenter
                                Layout.preferredWidth: 76
                                Layout.preferredHeight: 76
                                radius: 38
                                color: DesignSystem.withAlpha(DesignSystem.success, 0.1)
                                border.width: 1
                                border.color: DesignSystem.withAlpha(DesignSystem.success, 0.28)
                                SymbolImage {
                                    anchors.centerIn: parent
                                    symbol: "checkmark"
                                    size: 28
                                    weight: "medium"
                                    color: DesignSystem.success
                                }
                            }
                            NivoraText {
                                objectName: "completionTitle"
                                Layout.alignment: Qt.AlignHCenter
                                Layout.topMargin: 24
                                text: "Capture complete"
                                font.pixelSize: 26
                                font.weight: Font.Medium
                                font.letterSpacing: -1
                            }
                            NivoraText {
                                Layout.alignment: Qt.AlignHCenter
                                Layout.topMargin: 12
                                horizontalAlignment: Text.AlignHCenter
                                text: "Five face representations are secured\nin this computer’s keyring."
                                color: DesignSystem.secondaryText
                                font.pixelSize: 12
                            }
                            Row {
                                Layout.alignment: Qt.AlignHCenter
                                Layout.topMargin: 22
                                spacing: 7
                                Repeater {
                                    model: 5
                                    Rectangle {
                                        width: 20; height: 20; radius: 10
                                        color: DesignSystem.success
                                        SymbolImage {
                                            anchors.centerIn: parent
                                            symbol: "checkmark"
                                            size: 8
                                            weight: "bold"
                                            color: Qt.rgba(0, 0, 0, 0.78)
                                        }
                                    }
                                }
                            }
                            Rectangle {
                                Layout.alignment: Qt.AlignHCenter
                                Layout.topMargin: 28
                                implicitWidth: pill.implicitWidth + 36
                                implicitHeight: 40
                                radius: 20
                                color: Qt.rgba(0, 0, 0, 0.2)
                                Row {
                                    id: pill
                                    anchors.centerIn: parent
                                    spacing: 20
                                    Repeater {
                                        model: [["On-device", "desktopcomputer"], ["Encrypted", "lock.fill"], ["No photos", "photo.badge.xmark"]]
                                        Row {
                                            required property var modelData
                                            required property int index
                                            spacing: 20
                                            Rectangle {
                                                visible: index > 0
                                                width: 1; height: 14
                                                anchors.verticalCenter: parent.verticalCenter
                                                color: DesignSystem.stroke
                                            }
                                            Row {
                                                spacing: 6
                                                anchors.verticalCenter: parent.verticalCenter
                                                SymbolImage {
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    symbol: modelData[1]
                                                    size: 10
                                                    weight: "medium"
                                                    color: DesignSystem.secondaryText
                                                }
                                                NivoraText {
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    text: modelData[0]
                                                    color: DesignSystem.secondaryText
                                                    font.pixelSize: 10
                                                    font.weight: Font.Medium
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    anchors.fill: parent
                    radius: 28
                    color: "transparent"
                    border.width: 1
                    border.color: Qt.rgba(1, 1, 1, 0.09)
                }
            }
        }
    }

    NivoraAlert {
        id: errorAlert
        objectName: "enrollmentErrorAlert"
        presented: view.session.errorMessage !== ""
        title: "Face enrolment"
        message: view.session.errorMessage
        cancelText: "OK"
        onCancelled: view.session.clearErrorMessage()
    }
}
