import QtQuick
import Nivora

// A red-tinted capsule for actions that remove or weaken something, as wide as its label.
NivoraButtonBase {
    fontSize: 13
    fontWeight: Font.Medium
    labelColor: DesignSystem.withAlpha(DesignSystem.danger, 0.95)
    pressedLabelColor: DesignSystem.withAlpha(DesignSystem.danger, 0.72)
    fillColor: DesignSystem.withAlpha(DesignSystem.danger, 0.075)
    pressedFillColor: DesignSystem.withAlpha(DesignSystem.danger, 0.13)
    outlineColor: DesignSystem.withAlpha(DesignSystem.danger, 0.25)
}
