#pragma once

#include <memory>
#include <optional>

#include "screenshot_series.h"
#include "sdk_app/quor_app.h"

// The game's application: the SDK's, joined to the host's own parts.
class SarnApp final : public quor::QuorApp {
 public:
  static std::unique_ptr<quor::ui::WindowedApp> Create(quor::ui::WindowedAppContext& context);

 private:
  explicit SarnApp(quor::ui::WindowedAppContext& context);

  void OnPreSetup(quor::RuntimeConfig& config) override;
  void OnPostLoadXexImage() override;
  void OnPostSetup() override;
  void OnShutdown() override;

  std::optional<sarn::ScreenshotSeries> screenshots_;
};
