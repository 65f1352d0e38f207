/*
 * Turns the catalog's application list into a QVariantList of maps for QML and forwards refresh
 * requests to the catalog. filtered is a stateless search over such a list.
 */
#include "ui/protection/application_catalog_bridge.h"

#include <QVariantMap>

namespace nivora::ui {

ApplicationCatalogBridge::ApplicationCatalogBridge(std::shared_ptr<ApplicationCatalog> catalog, IconForFile iconForFile,
                                                   QObject* parent)
    : QObject(parent),
      catalog_(std::move(catalog)),
      iconForFile_(std::move(iconForFile)),
      applications_(catalog_->applications(), [this] { Q_EMIT applicationsChanged(); },
                    [this](const std::vector<ProtectedApplication>& applications) {
                      QVariantList list;
                      for (const auto& application : applications) {
                        const auto icon = iconForFile_ ? iconForFile_(application.bundleLocation) : ApplicationIcon{};
                        list.append(QVariantMap{
                            {QStringLiteral("bundleIdentifier"), QString::fromStdString(application.bundleIdentifier)},
                            {QStringLiteral("displayName"), QString::fromStdString(application.displayName)},
                            {QStringLiteral("icon"), QString::fromStdString(icon.name)},
                        });
                      }
                      return list;
                    }),
      isRefreshing_(catalog_->isRefreshing(), [this] { Q_EMIT isRefreshingChanged(); }) {}

void ApplicationCatalogBridge::refresh() { catalog_->refresh(); }

QVariantList ApplicationCatalogBridge::filtered(const QVariantList& applications, const QString& text) {
  // An empty text returns the given list itself, unchanged.
  if (text.isEmpty()) return applications;
  QVariantList matches;
  for (const auto& entry : applications) {
    const auto map = entry.toMap();
    // A match in either field keeps the entry: "fire" keeps one named "Firefox" whatever its
    // identifier. A missing key reads as an empty string, which never contains a non-empty text.
    if (map.value(QStringLiteral("displayName")).toString().contains(text, Qt::CaseInsensitive) ||
        map.value(QStringLiteral("bundleIdentifier")).toString().contains(text, Qt::CaseInsensitive)) {
      matches.append(entry);
    }
  }
  return matches;
}

}  // namespace nivora::ui
