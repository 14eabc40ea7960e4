#include "shell/pending_dialogs.h"
