#pragma once
// The Qt Widgets backend of the window layer: one .ui file per template, a
// generic host that maps control identifiers (object names "ctlNNNN") to
// widgets and widget signals to the dialog's handlers.
#include <QDialog>
#include <QPixmap>
#include <map>
#include <memory>

#include "gui/QtEventLoop.h"
#include "window/Dialog.h"

namespace corvane {

class QtDialogView;

class QtWindowSystem : public IWindowSystem {
 public:
  QtWindowSystem();
  std::unique_ptr<IDialogView> CreateView(int templateId, CDialog& dialog, IDialogView* parent) override;
  void ShowView(IDialogView& view) override;
  int RunModal(IDialogView& view, CDialog& dialog) override;
  void EndModal(IDialogView& view, int code) override;
  int MessageBox(IDialogView* parent, const std::string& text, const std::string& title, MbIcon icon,
                 MbButtons buttons) override;
  std::optional<std::string> OpenFile(IDialogView* parent, const std::string& filter,
                                      const std::string& initialPath) override;
  bool ShellOpen(const std::string& target) override;
  IEventLoop& Loop() override { return loop_; }

  // Builds the bare widget of a template (for the template tests).
  static QDialog* BuildTemplate(int templateId, QWidget* parent);
  static void BuildTemplateInto(int templateId, QDialog* dialog);

 private:
  QtEventLoop loop_;
};

// A filter list of the window layer ("Name|pattern|...") as Qt's file dialog takes it.
QString QtFileFilter(const std::string& filter);

// The pictures of icon resources 128, 136, 137 and 138.
QPixmap IconPicture(int resource, int size);

// Latin-1 both ways: every wire byte round-trips; other characters become '?'.
QString FromBytes(const std::string& bytes);
std::string ToBytes(const QString& text);

}  // namespace corvane
