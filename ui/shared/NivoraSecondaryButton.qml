import QtQuick
import Nivora

// A quiet glass capsule, as wide as its label.
NivoraButtonBase {
    fontSize: 13
    fontWeight: Font.Medium
    labelColor: DesignSystem.withAlpha(DesignSystem.primaryText, 0.86)
    pressedLabelColor: DesignSystem.withAlpha(DesignSystem.primaryText, 0.62)
    fillColor: Qt.rgba(1, 1, 1, 0.055)
    pressedFillColor: Qt.rgba(1, 1, 1, 0.1)
    outlineColor: DesignSystem.stroke
}
