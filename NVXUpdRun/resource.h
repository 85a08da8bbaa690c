// Resource ids of the update runner zelkupdrun.
#pragma once

#define IDS_APP_TITLE                   103
