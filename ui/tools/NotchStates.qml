import QtQuick
import QtQuick.Layouts
import Nivora

// The camera-notch indicator in the states the gate, the demonstration and enrolment show.
Rectangle {
    color: DesignSystem.background
    width: 1040
    height: 700

    component Caption: Text {
        color: DesignSystem.tertiaryText
        font.family: DesignSystem.fontFamily
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
    }

    GridLayout {
        anchors.centerIn: parent
        columns: 2
        columnSpacing: 56
        rowSpacing: 22

        Caption { text: "SCREEN EDGE · LOOKING" }
        Caption { text: "SCREEN EDGE · BLINK" }
        CameraNotchView {
            style: CameraNotchView.Style.ScreenEdge
            title: "Darodo Terminal"
            detail: "Look toward the camera"
            symbol: "face.dashed"
            tint: DesignSystem.accent
            isActive: true
        }
        CameraNotchView {
            style: CameraNotchView.Style.ScreenEdge
            title: "Darodo Terminal"
            detail: "Blink once to confirm you are here"
            symbol: "eye.fill"
            tint: DesignSystem.warning
            isActive: true
        }
        Caption { text: "SCREEN EDGE · UNLOCKED"; Layout.topMargin: 18 }
        Caption { text: "SCREEN EDGE · NOT RECOGNIZED"; Layout.topMargin: 18 }
        CameraNotchView {
            style: CameraNotchView.Style.ScreenEdge
            title: "App unlocked"
            detail: "Face and liveness verified"
            symbol: "checkmark"
            tint: DesignSystem.success
            isActive: false
        }
        CameraNotchView {
            style: CameraNotchView.Style.ScreenEdge
            title: "Face not recognized"
            detail: "Try again or use system authentication"
            symbol: "exclamationmark"
            tint: DesignSystem.danger
            isActive: false
        }
        Caption { text: "FLOATING · SAMPLES"; Layout.topMargin: 18 }
        Caption { text: "FLOATING · IDLE"; Layout.topMargin: 18 }
        CameraNotchView {
            style: CameraNotchView.Style.Floating
            title: "Guided capture"
            detail: "Turn slightly left"
            symbol: "faceid"
            tint: DesignSystem.accent
            completedSteps: 3
            totalSteps: 5
            isActive: true
        }
        CameraNotchView {
            style: CameraNotchView.Style.Floating
            title: "Camera idle"
            detail: "Waiting for the next check"
            symbol: "camera.fill"
            tint: DesignSystem.accent
            isActive: false
        }
    }
}
