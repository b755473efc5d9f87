// The program entry: the application with its title and icon, the three forms in their
// order (the first is the main form), and the message loop until the main form closes.
#include "resources/resource_ids.h"
#include "toolkit/application.h"
#include "ui/about.h"
#include "ui/main.h"
#include "ui/web.h"

#include <windows.h>

#include <exception>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    int status = 0;
    try {
        Application.Initialize();
        Application.SetTitle("Velmora GUI");
        Application.SetIcon(LoadIconA(instance, MAKEINTRESOURCEA(IDI_MAIN_ICON)),
                            static_cast<HICON>(LoadImageA(
                                instance, MAKEINTRESOURCEA(IDI_MAIN_ICON), IMAGE_ICON,
                                GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                LR_SHARED)));
        Application.CreateForm(Form1);
        Application.CreateForm(Form2);
        Application.CreateForm(Form3);
        Application.Run();
    } catch (const std::exception& error) {
        // Only start-up can get here (the loop catches per message): nothing to go on with.
        Application.ShowException(error.what());
        status = 1;
    }
    Application.DestroyForms();
    return status;
}
