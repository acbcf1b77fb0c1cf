// The About dialog: fills its statics from the current rendering context when it opens and
// ends with 1 on OK or close.
#include "about_dialog.h"

#include "resource_ids.h"

#include <GL/gl.h>
#include <GL/glu.h>

namespace {

constexpr int kErrorStaticCount = 6;

void ShowString(HWND dialog, int control, const GLubyte* text) {
    SetDlgItemTextA(dialog, control, reinterpret_cast<const char*>(text));
}

void ShowImplementationStrings(HWND dialog) {
    ShowString(dialog, IDC_GL_VENDOR, glGetString(GL_VENDOR));
    ShowString(dialog, IDC_GL_RENDERER, glGetString(GL_RENDERER));
    ShowString(dialog, IDC_GL_VERSION, glGetString(GL_VERSION));
    ShowString(dialog, IDC_GL_EXTENSIONS, glGetString(GL_EXTENSIONS));
    ShowString(dialog, IDC_GLU_VERSION, gluGetString(GLU_VERSION));
    ShowString(dialog, IDC_GLU_EXTENSIONS, gluGetString(GLU_EXTENSIONS));
}

// Reading an error clears it, so the no-error text that ends the list is shown too; errors
// beyond the sixth stay pending for the next opening.
void ShowPendingErrors(HWND dialog) {
    for (int k = 0; k < kErrorStaticCount; ++k) {
        const GLenum error = glGetError();
        ShowString(dialog, IDC_ERROR_FIRST + k, gluErrorString(error));
        if (error == GL_NO_ERROR) {
            return;
        }
    }
}

} // namespace

INT_PTR CALLBACK AboutDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        ShowImplementationStrings(dialog);
        ShowPendingErrors(dialog);
        return TRUE;
    }
    case WM_COMMAND: {
        if (LOWORD(wParam) == IDOK) {
            EndDialog(dialog, 1);
        }
        return FALSE;
    }
    case WM_CLOSE: {
        EndDialog(dialog, 1);
        return FALSE;
    }
    }
    return FALSE;
}
