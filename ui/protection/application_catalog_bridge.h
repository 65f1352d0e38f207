#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <vector>

#include "platform/workspace.h"
#include "protection/application_catalog.h"
#include "ui/support/published_property.h"

namespace nivora::ui {

// The application catalog as QML sees it: the applications (each a map of bundleIdentifier,
// displayName and icon), whether a refresh runs, and the search over them. Main thread.
class ApplicationCatalogBridge : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("The program makes the ApplicationCatalogBridge around its catalog")
  Q_PROPERTY(QVariantList applications READ applications NOTIFY applicationsChanged)
  Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)

 public:
  using IconForFile = std::function<ApplicationIcon(const std::string& path)>;

  ApplicationCatalogBridge(std::shared_ptr<ApplicationCatalog> catalog, IconForFile iconForFile,
                           QObject* parent = nullptr);

  QVariantList applications() const { return applications_.value(); }
  bool isRefreshing() const { return isRefreshing_.value(); }

  Q_INVOKABLE void refresh();
  // Those of `applications` whose display name or bundle identifier contains `text`, ignoring
  // case, in their order; all of them for an empty text. The text is used as typed.
  Q_INVOKABLE static QVariantList filtered(const QVariantList& applications, const QString& text);

 Q_SIGNALS:
  void applicationsChanged();
  void isRefreshingChanged();

 private:
  std::shared_ptr<ApplicationCatalog> catalog_;
  IconForFile iconForFile_;
  PublishedProperty<std::vector<ProtectedApplication>, QVariantList> applications_;
  PublishedProperty<bool> isRefreshing_;
};

}  // namespace nivora::ui
