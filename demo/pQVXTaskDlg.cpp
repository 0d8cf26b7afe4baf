// pQVXTaskDlg: the task dialog demo. No command line, no settings: it shows its main form and
// runs until that form is closed.
#include "d_QVXTaskDlg.h"

#include <platform/Application.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    using namespace qvx;
    try {
        Application()->Initialize();
        Application()->CreateForm<TForm1>();
        Application()->Run();
    } catch (...) {
        Application()->HandleException(nullptr);
        return 1;
    }
    return 0;
}
