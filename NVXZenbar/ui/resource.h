// Resource ids of the client program zelk: dialog templates, controls, menus, strings, icons.
#pragma once

