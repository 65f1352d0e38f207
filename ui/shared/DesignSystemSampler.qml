import QtQuick
import QtQuick.Layouts
import Nivora

// Every piece of the design system on one page: the palette, the mark, the badge, the glass
// panel and the three button styles. Used to review the look and in the screenshots.
Rectangle {
    id: sampler
    objectName: "designSystemSampler"
    color: DesignSystem.background
    implicitWidth: 1040
    implicitHeight: 700

    component Swatch: ColumnLayout {
        property color swatch
        property string name
        spacing: 6
        Rectangle {
            Layout.preferredWidth: 86
            Layout.preferredHeight: 44
            radius: 12
            color: swatch
            border.width: 1
            border.color: DesignSystem.stroke
        }
        Text {
            text: name
            color: DesignSystem.tertiaryText
            font.family: DesignSystem.fontFamily
            font.pixelSize: 9
        }
    }

    component Caption: Text {
        color: DesignSystem.secondaryText
        font.family: DesignSystem.fontFamily
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 1.2
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 36
        spacing: 26

        RowLayout {
            Layout.fillWidth: true
            AppMark {}
            Item { Layout.fillWidth: true }
            PrivacyBadge { text: "On-device only" }
        }

        Caption { text: "PALETTE" }
        GridLayout {
            columns: 7
            columnSpacing: 14
            rowSpacing: 12
            Swatch { swatch: DesignSystem.background; name: "background" }
            Swatch { swatch: DesignSystem.backgroundRaised; name: "backgroundRaised" }
            Swatch { swatch: DesignSystem.surface; name: "surface" }
            Swatch { swatch: DesignSystem.surfaceStrong; name: "surfaceStrong" }
            Swatch { swatch: DesignSystem.stroke; name: "stroke" }
            Swatch { swatch: DesignSystem.strokeStrong; name: "strokeStrong" }
            Swatch { swatch: DesignSystem.primaryText; name: "primaryText" }
            Swatch { swatch: DesignSystem.secondaryText; name: "secondaryText" }
            Swatch { swatch: DesignSystem.tertiaryText; name: "tertiaryText" }
            Swatch { swatch: DesignSystem.accent; name: "accent" }
            Swatch { swatch: DesignSystem.success; name: "success" }
            Swatch { swatch: DesignSystem.warning; name: "warning" }
            Swatch { swatch: DesignSystem.danger; name: "danger" }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 28

            GlassPanel {
                cornerRadius: 24
                padding: 26
                Layout.preferredWidth: 420
                contentItem: ColumnLayout {
                    spacing: 12
                    Caption { text: "BUTTONS" }
                    NivoraPrimaryButton {
                        text: "SET UP FACE PROFILE"
                        trailingSymbol: "arrow.up.right"
                    }
                    RowLayout {
                        spacing: 10
                        NivoraSecondaryButton { text: "Protected apps"; symbol: "square.grid.2x2" }
                        NivoraDestructiveButton { text: "RESET PROFILE" }
                    }
                    NivoraPrimaryButton {
                        text: "Use Fingerprint or Password"
                        symbol: "touchid"
                        trailingSymbol: "arrow.right"
                    }
                    NivoraPrimaryButton {
                        text: "Unavailable"
                        enabled: false
                    }
                }
            }

            GlassPanel {
                cornerRadius: 24
                padding: 26
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                contentItem: ColumnLayout {
                    spacing: 14
                    Caption { text: "SYMBOLS" }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 14
                        Repeater {
                            model: ["lock.fill", "lock.open.fill", "camera.fill", "camera.slash.fill", "faceid",
                                "face.dashed", "eye.fill", "touchid", "checkmark", "xmark", "exclamationmark",
                                "exclamationmark.circle", "viewfinder", "person.2.fill", "camera.aperture",
                                "arrow.up.left.and.arrow.down.right", "lock.shield.fill", "lock.shield",
                                "desktopcomputer", "photo.badge.xmark", "square.grid.2x2", "info.circle",
                                "magnifyingglass", "arrow.clockwise"]
                            SymbolImage {
                                required property string modelData
                                required property int index
                                symbol: modelData
                                size: 20
                                weight: "medium"
                                color: [DesignSystem.accent, DesignSystem.success, DesignSystem.warning,
                                    DesignSystem.danger, DesignSystem.primaryText][index % 5]
                            }
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        wrapMode: Text.WordWrap
                        text: "Every text is set in the desktop's monospaced font: " + DesignSystem.fontFamily + "."
                        color: DesignSystem.tertiaryText
                        font.family: DesignSystem.fontFamily
                        font.pixelSize: 11
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
