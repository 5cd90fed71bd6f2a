/*
 * Defines the single process-wide objects that other files reach as externs.
 */
#include "app/app_state.h"

AppState app;

CDXUTDialogResourceManager dialogResourceManager;
CD3DSettingsDlg settingsDialog;
CDXUTDialog displayPanel;
CDXUTDialog simulationPanel;
CModelViewerCamera camera;
