// Resource numbers shared by velmora.rc.in and the code that loads the pictures.
#pragma once

#define IDB_SKIN 101
#define IDB_HELP_BUTTON 102
#define IDB_CLOSE_BUTTON 103
#define IDB_MINIMIZE_BUTTON 104
#define IDB_WEB_BUTTON 105
#define IDI_MAIN_ICON 1
