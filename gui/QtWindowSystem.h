// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Qt Widgets backend of the window layer: dialog views built from the
// .ui templates (QtDialogView), Qt's message boxes and file dialog, the
// desktop's default handlers and the Qt event loop.
#include <QString>
#include <memory>

#include "gui/QtEventLoop.h"
#include "window/Dialog.h"

class QDialog;
class QWidget;

namespace corvane {

class QtWindowSystem : public IWindowSystem {
 public:
  QtWindowSystem();
  // nullptr for a template without a registered .ui.
  std::unique_ptr<IDialogView> CreateView(int templateId, CDialog& dialog, IDialogView* parent) override;
  void ShowView(IDialogView& view) override;
  int RunModal(IDialogView& view, CDialog& dialog) override;
  void EndModal(IDialogView& view, int code) override;
  int MessageBox(IDialogView* parent, const std::string& text, const std::string& title, MbIcon icon,
                 MbButtons buttons) override;
  std::optional<std::string> OpenFile(IDialogView* parent, const std::string& filter,
                                      const std::string& initialPath) override;
  std::optional<std::string> SaveFile(IDialogView* parent, const std::string& filter,
                                      const std::string& initialPath) override;
  bool ShellOpen(const std::string& target) override;
  bool OpenLocalFile(const std::string& path) override;
  IEventLoop& Loop() override { return loop_; }

  // The bare widget of a template, for the template tests; nullptr when the
  // template has no .ui.
  static QDialog* BuildTemplate(int templateId, QWidget* parent);

 private:
  QtEventLoop loop_;
};

// A filter list of the window layer ("Name|pattern|...") as Qt's file dialog takes it.
QString QtFileFilter(const std::string& filter);
// The extension of the list's first pattern ("*.csv" gives "csv"), which a
// name typed without one gets; empty when that pattern names no extension.
QString QtDefaultSuffix(const std::string& filter);

}  // namespace corvane
