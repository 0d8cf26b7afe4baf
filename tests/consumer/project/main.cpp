// Links the installed library and uses a unit of it.
#include <core/QVXObject.h>
#ifdef _WIN32
#include <taskdialog/QVXTaskDlg.h>
#endif

int main() {
    qvx::TQVXObject object(nullptr);
    object.BeginUpdate();
#ifdef _WIN32
    qvx::TQVXTaskDialog dialog(nullptr);
    dialog.SetContent(u"linked");
    return dialog.Config().cbSize == 0 && object.IsUpdating() ? 0 : 1;
#else
    return object.IsUpdating() ? 0 : 1;
#endif
}
