import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Nivora

// The protected-apps screen: on the left the protection switch, the relock policy, the ways to
// unlock, launch at login and a privacy note; on the right the installed applications, each with
// a switch. Switching protection and protecting applications go through the application model,
// which asks for the password before protection is weakened; every switch shows the model's
// value, so a refused change snaps back.
Rectangle {
    id: view
    objectName: "protectionSettingsView"
    required property AppBridge app
    property bool hasFaceProfile: false
    property string searchText: ""
    signal dismissRequested()
    signal requestEnrollment()

    readonly property ProtectionSettingsBridge settings: app.settings
    readonly property ApplicationCatalogBridge catalog: app.catalog
    readonly property LaunchAtLoginBridge launchAtLogin: app.launchAtLogin
    readonly property var filteredApplications: catalog.filtered(catalog.applications, searchText)

    color: DesignSystem.background
    implicitWidth: 920
    implicitHeight: 680

    Component.onCompleted: {
        catalog.refresh()
        launchAtLogin.refresh()
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: view.dismissRequested()
    }
    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: view.dismissRequested()
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: DesignSystem.stroke
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 26
            Layout.rightMargin: 26
            Layout.topMargin: 18
            Layout.bottomMargin: 18
            spacing: 12
            AppMark { compact: true }
            Rectangle { Layout.preferredWidth: 1; Layout.preferredHeight: 18; color: DesignSystem.stroke }
            NivoraText {
                text: "Protected apps"
                color: DesignSystem.secondaryText
                font.pixelSize: 11
                font.weight: Font.Medium
            }
            Item { Layout.fillWidth: true }
            NivoraSecondaryButton {
                objectName: "settingsDoneButton"
                text: "Done"
                onClicked: view.dismissRequested()
            }
        }
        Divider {}

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Left column.
            Rectangle {
                Layout.preferredWidth: 285
                Layout.fillHeight: true
                color: DesignSystem.withAlpha(DesignSystem.backgroundRaised, 0.48)

                Flickable {
                    id: leftScroll
                    anchors.fill: parent
                    contentHeight: left.implicitHeight + 52
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    T.ScrollBar.vertical: T.ScrollBar {
                        contentItem: Rectangle { implicitWidth: 4; radius: 2; color: Qt.rgba(1, 1, 1, 0.18) }
                    }

                    ColumnLayout {
                        id: left
                        x: 26
                        y: 26
                        width: leftScroll.width - 52
                        spacing: 0

                        Rectangle {
                            objectName: "protectionTile"
                            Layout.preferredWidth: 58
                            Layout.preferredHeight: 58
                            radius: 18
                            color: view.settings.isEnabled ? DesignSystem.withAlpha(DesignSystem.success, 0.12) : Qt.rgba(1, 1, 1, 0.05)
                            SymbolImage {
                                objectName: "protectionTileSymbol"
                                anchors.centerIn: parent
                                symbol: view.settings.isEnabled ? "lock.shield.fill" : "lock.shield"
                                size: 25
                                weight: "medium"
                                color: view.settings.isEnabled ? DesignSystem.success : DesignSystem.secondaryText
                            }
                        }
                        NivoraText {
                            Layout.topMargin: 20
                            text: "App protection"
                            font.pixelSize: 22
                            font.weight: Font.Medium
                            font.letterSpacing: -0.8
                        }
                        NivoraText {
                            Layout.topMargin: 10
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: "Ask for your face or account credentials before opening selected apps."
                            color: DesignSystem.secondaryText
                            font.pixelSize: 11
                            lineHeightMode: Text.FixedHeight
                            lineHeight: 17
                        }
                        RowLayout {
                            Layout.topMargin: 25
                            Layout.fillWidth: true
                            spacing: 10
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                NivoraText { text: "Protection active"; font.pixelSize: 12; font.weight: Font.Medium }
                                NivoraText { text: "Continues after this window closes"; color: DesignSystem.tertiaryText; font.pixelSize: 9 }
                            }
                            NivoraSwitch {
                                objectName: "protectionSwitch"
                                text: "Protection active"
                                on: view.settings.isEnabled
                                onToggledTo: value => view.app.setProtectionEnabled(value)
                            }
                        }
                        Divider { Layout.topMargin: 22 }

                        ColumnLayout {
                            Layout.topMargin: 22
                            Layout.fillWidth: true
                            spacing: 8
                            NivoraText { text: "Relock timing"; font.pixelSize: 11; font.weight: Font.Medium }
                            NivoraPicker {
                                objectName: "relockPicker"
                                z: 10
                                Layout.fillWidth: true
                                text: "Relock timing"
                                titles: view.settings.relockTitles
                                currentIndex: view.settings.relockTiming
                                onChosen: index => {
                                    view.settings.relockTiming = index
                                    view.app.protectionConfigurationDidChange()
                                }
                            }
                            NivoraText {
                                objectName: "relockDetailLeft"
                                Layout.fillWidth: true
                                wrapMode: Text.WordWrap
                                text: view.settings.relockDetail
                                color: DesignSystem.tertiaryText
                                font.pixelSize: 9
                            }
                        }
                        Divider { Layout.topMargin: 22 }

                        ColumnLayout {
                            Layout.topMargin: 22
                            Layout.fillWidth: true
                            spacing: 14
                            Repeater {
                                model: [
                                    { name: "faceRow", symbol: view.hasFaceProfile ? "faceid" : "face.dashed",
                                      tint: view.hasFaceProfile ? DesignSystem.success : DesignSystem.warning,
                                      title: "Face + blink", detail: view.hasFaceProfile ? "Profile ready" : "Not enrolled" },
                                    { name: "systemRow", symbol: "touchid", tint: DesignSystem.accent,
                                      title: "System authentication", detail: "Always available" }
                                ]
                                RowLayout {
                                    required property var modelData
                                    objectName: modelData.name
                                    spacing: 11
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: modelData.title + ", " + modelData.detail
                                    SymbolImage {
                                        Layout.preferredWidth: 24
                                        symbol: modelData.symbol
                                        size: 16
                                        weight: "medium"
                                        color: modelData.tint
                                        Accessible.ignored: true
                                    }
                                    ColumnLayout {
                                        spacing: 2
                                        NivoraText { text: modelData.title; font.pixelSize: 11; font.weight: Font.Medium }
                                        NivoraText {
                                            objectName: "statusDetail"
                                            text: modelData.detail
                                            color: DesignSystem.tertiaryText
                                            font.pixelSize: 9
                                        }
                                    }
                                }
                            }
                        }
                        Divider { Layout.topMargin: 22 }

                        RowLayout {
                            Layout.topMargin: 22
                            Layout.fillWidth: true
                            spacing: 10
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2
                                NivoraText { text: "Launch at Login"; font.pixelSize: 11; font.weight: Font.Medium }
                                NivoraText {
                                    objectName: "launchAtLoginDetail"
                                    Layout.fillWidth: true
                                    wrapMode: Text.WordWrap
                                    text: view.launchAtLogin.requiresApproval ? "Approval required in your system settings" : "Keep protection available automatically"
                                    color: view.launchAtLogin.requiresApproval ? DesignSystem.warning : DesignSystem.tertiaryText
                                    font.pixelSize: 9
                                }
                            }
                            NivoraSwitch {
                                objectName: "launchAtLoginSwitch"
                                text: "Launch at Login"
                                on: view.launchAtLogin.isEnabled
                                onToggledTo: value => view.launchAtLogin.setEnabled(value)
                            }
                        }
                        NivoraSecondaryButton {
                            objectName: "openLoginItemsButton"
                            visible: view.launchAtLogin.requiresApproval
                            Layout.topMargin: 12
                            text: "Open Login Items Settings"
                            onClicked: view.launchAtLogin.openSystemSettings()
                        }
                        NivoraText {
                            objectName: "launchAtLoginError"
                            visible: view.launchAtLogin.errorMessage !== ""
                            Layout.topMargin: 10
                            Layout.fillWidth: true
                            wrapMode: Text.WordWrap
                            text: view.launchAtLogin.errorMessage
                            color: DesignSystem.danger
                            font.pixelSize: 9
                            Accessible.name: "Launch at Login error: " + text
                        }
                        NivoraSecondaryButton {
                            objectName: "setUpFaceProfileButton"
                            visible: !view.hasFaceProfile
                            Layout.topMargin: 18
                            text: "Set up face profile"
                            onClicked: {
                                view.dismissRequested()
                                view.requestEnrollment()
                            }
                        }

                        Rectangle {
                            Layout.topMargin: 24
                            Layout.fillWidth: true
                            implicitHeight: note.implicitHeight + 28
                            radius: 14
                            color: Qt.rgba(1, 1, 1, 0.04)
                            border.width: 1
                            border.color: DesignSystem.stroke
                            ColumnLayout {
                                id: note
                                x: 14
                                y: 14
                                width: parent.width - 28
                                spacing: 8
                                RowLayout {
                                    spacing: 6
                                    SymbolImage { symbol: "info.circle"; size: 10; weight: "semibold"; color: DesignSystem.withAlpha(DesignSystem.primaryText, 0.82) }
                                    NivoraText {
                                        text: "Privacy layer"
                                        color: DesignSystem.withAlpha(DesignSystem.primaryText, 0.82)
                                        font.pixelSize: 10
                                        font.weight: Font.DemiBold
                                    }
                                }
                                NivoraText {
                                    Layout.fillWidth: true
                                    wrapMode: Text.WordWrap
                                    text: "This does not replace the system security. Quitting Nivora disables app protection, and the normal lock screen remains unchanged."
                                    color: DesignSystem.tertiaryText
                                    font.pixelSize: 9
                                }
                            }
                        }
                    }
                }
            }
            Rectangle { Layout.preferredWidth: 1; Layout.fillHeight: true; color: DesignSystem.stroke }

            // Right column.
            ColumnLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 24
                    Layout.rightMargin: 24
                    Layout.topMargin: 24
                    Layout.bottomMargin: 18
                    spacing: 16
                    RowLayout {
                        Layout.fillWidth: true
                        ColumnLayout {
                            spacing: 4
                            NivoraText { text: "Choose applications"; font.pixelSize: 20; font.weight: Font.Medium }
                            NivoraText {
                                objectName: "relockDetailRight"
                                text: view.settings.relockDetail
                                color: DesignSystem.secondaryText
                                font.pixelSize: 10
                            }
                        }
                        Item { Layout.fillWidth: true }
                        NivoraText {
                            objectName: "selectedCount"
                            text: view.settings.protectedAppCount + " selected"
                            color: DesignSystem.tertiaryText
                            font.pixelSize: 10
                            font.weight: Font.Medium
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 10
                        Rectangle {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 38
                            radius: 11
                            color: Qt.rgba(1, 1, 1, 0.055)
                            border.width: 1
                            border.color: DesignSystem.stroke
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                spacing: 8
                                SymbolImage { symbol: "magnifyingglass"; size: 12; weight: "medium"; color: DesignSystem.tertiaryText; Accessible.ignored: true }
                                TextInput {
                                    id: search
                                    objectName: "searchField"
                                    Layout.fillWidth: true
                                    color: DesignSystem.primaryText
                                    selectionColor: DesignSystem.withAlpha(DesignSystem.accent, 0.5)
                                    font.family: DesignSystem.fontFamily
                                    font.pixelSize: 11
                                    clip: true
                                    onTextChanged: view.searchText = text
                                    Accessible.role: Accessible.EditableText
                                    Accessible.name: "Search apps"
                                    NivoraText {
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: search.text === ""
                                        text: "Search apps"
                                        color: DesignSystem.tertiaryText
                                        font.pixelSize: 11
                                    }
                                }
                            }
                        }
                        T.AbstractButton {
                            objectName: "refreshButton"
                            Layout.preferredWidth: 38
                            Layout.preferredHeight: 38
                            Accessible.role: Accessible.Button
                            Accessible.name: "Refresh application list"
                            onClicked: view.catalog.refresh()
                            contentItem: Item {
                                SymbolImage {
                                    anchors.centerIn: parent
                                    symbol: "arrow.clockwise"
                                    size: 14
                                    weight: "medium"
                                    color: DesignSystem.secondaryText
                                }
                            }
                        }
                    }
                }
                Divider {}

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    Column {
                        objectName: "catalogRefreshing"
                        anchors.centerIn: parent
                        visible: view.catalog.isRefreshing
                        spacing: 10
                        Rectangle {
                            id: spinner
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 18; height: 18; radius: 9
                            color: "transparent"
                            border.width: 2
                            border.color: DesignSystem.stroke
                            StrokedArc {
                                anchors.fill: parent
                                from: 0; to: 0.25; lineWidth: 2
                                color: DesignSystem.secondaryText
                                // Still: the scan runs on the main thread, which draws nothing
                                // until it is over.
                            }
                        }
                        NivoraText { text: "Finding applications…"; font.pixelSize: 11; color: DesignSystem.secondaryText }
                    }

                    Column {
                        objectName: "catalogEmpty"
                        anchors.centerIn: parent
                        visible: !view.catalog.isRefreshing && view.filteredApplications.length === 0
                        spacing: 10
                        SymbolImage {
                            anchors.horizontalCenter: parent.horizontalCenter
                            symbol: "square.grid.2x2"
                            size: 24
                            weight: "light"
                            color: DesignSystem.tertiaryText
                        }
                        NivoraText {
                            objectName: "catalogEmptyText"
                            text: view.searchText !== "" ? "No matching applications" : "No applications found"
                            color: DesignSystem.secondaryText
                            font.pixelSize: 11
                            font.weight: Font.Medium
                        }
                    }

                    ListView {
                        id: list
                        objectName: "applicationList"
                        anchors.fill: parent
                        anchors.leftMargin: 14
                        anchors.rightMargin: 14
                        anchors.topMargin: 10
                        anchors.bottomMargin: 10
                        visible: !view.catalog.isRefreshing && view.filteredApplications.length > 0
                        clip: true
                        spacing: 1
                        boundsBehavior: Flickable.StopAtBounds
                        model: view.filteredApplications
                        T.ScrollBar.vertical: T.ScrollBar {
                            contentItem: Rectangle { implicitWidth: 4; radius: 2; color: Qt.rgba(1, 1, 1, 0.18) }
                        }
                        delegate: Rectangle {
                            id: row
                            objectName: "applicationRow"
                            required property var modelData
                            readonly property string bundleIdentifier: modelData.bundleIdentifier
                            readonly property bool isProtected: view.settings.protectedIdentifiers.indexOf(bundleIdentifier) >= 0
                            width: list.width
                            height: 58
                            radius: 13
                            color: isProtected ? DesignSystem.withAlpha(DesignSystem.success, 0.055) : "transparent"
                            RowLayout {
                                anchors.fill: parent
                                anchors.leftMargin: 12
                                anchors.rightMargin: 12
                                spacing: 13
                                ApplicationIconImage {
                                    Layout.preferredWidth: 36
                                    Layout.preferredHeight: 36
                                    icon: row.modelData.icon
                                    Accessible.ignored: true
                                }
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 3
                                    NivoraText {
                                        objectName: "applicationName"
                                        Layout.fillWidth: true
                                        text: row.modelData.displayName
                                        font.pixelSize: 12
                                        font.weight: Font.Medium
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                    }
                                    NivoraText {
                                        Layout.fillWidth: true
                                        text: row.bundleIdentifier
                                        color: DesignSystem.tertiaryText
                                        font.pixelSize: 9
                                        elide: Text.ElideRight
                                    }
                                }
                                NivoraSwitch {
                                    objectName: "applicationSwitch"
                                    text: "Protect " + row.modelData.displayName
                                    Accessible.description: row.isProtected ? "On" : "Off"
                                    on: row.isProtected
                                    onToggledTo: value => view.app.setAppProtected(value, row.bundleIdentifier)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
