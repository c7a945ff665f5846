# The layer check (cmake/Check_layers.cmake) on broken copies of the sources:
# the layers' folders are copied once; each case adds one include to one
# file of the copy, expects the check to fail naming the break (or to pass
# where the include is allowed) and puts the file back.
# Usage: cmake -DSOURCE_DIR=<checkout> -DWORK_DIR=<scratch folder>
#              -DQT_WIDGETS_DIR=<Qt's QtWidgets include folder> -P Broken_layers.cmake
cmake_minimum_required(VERSION 3.25)

set(FOLDERS base model cosem comm services tree frames dialogs tariffs shell app)
set(CHECK ${SOURCE_DIR}/cmake/Check_layers.cmake)

# file | the line added | a part of the failure expected ("" = passes)
set(CASES
    "tree/Meter_tree.cpp|#include \"Node_text.h\"|"
    "tree/Walk.cpp|#include \"Main_controller.h\"|tree/Walk.cpp includes shell/Main_controller.h: shell is no layer below tree"
    "services/gui/Scale.h|#include \"Meter_tree.h\"|services/gui/Scale.h includes tree/Meter_tree.h: tree is no layer below services/gui"
    "frames/Frame_user.cpp|#include \"Dlg_chart.h\"|frames/Frame_user.cpp includes dialogs/Dlg_chart.h: dialogs is no layer below frames"
    "frames/Frame_host.h|#include \"Page_factory.h\"|"
    "dialogs/Dlg_chart.cpp|#include \"Tariff_view.h\"|dialogs/Dlg_chart.cpp includes tariffs/Tariff_view.h: tariffs is no layer below dialogs"
    "tariffs/Frame_tarifs.cpp|#include \"Main.h\"|tariffs/Frame_tarifs.cpp includes shell/Main.h: shell is no layer below tariffs"
    "shell/Main.cpp|#include \"main.cpp\"|shell/Main.cpp includes app/main.cpp: app is no layer below shell"
    "model/Dlmsobject.cpp|#include \"Meter_tree.h\"|model/Dlmsobject.cpp includes tree/Meter_tree.h: tree is no layer below model"
    "comm/Dlms.cpp|#include <QObject>|comm/Dlms.cpp includes the Qt header QObject"
    "frames/User_frame_logic.h|#include <QWidget>|frames/User_frame_logic.h reaches a QtWidgets header: frames/User_frame_logic.h -> <QWidget>"
    "tree/Meter_tree_model.cpp|#include <QtWidgets/QTreeView>|tree/Meter_tree_model.cpp reaches a QtWidgets header"
    "shell/Action_rules.cpp|#include \"Frame_base.h\"|shell/Action_rules.cpp reaches a QtWidgets header: shell/Action_rules.cpp -> frames/Frame_base.h -> <"
    "frames/Excel_report.h|#include <QLabel>|tariffs/Tariff_xls_layout.h reaches a QtWidgets header: tariffs/Tariff_xls_layout.h -> frames/Excel_report.h -> <QLabel>"
    "tariffs/Tariff_view.cpp|#include <QLabel>|"
    "frames/Frame_base.cpp|#include <QLabel>|"
    "model/Logical_name.h|#include \"Dlmsobject.h\"|model/Logical_name is in an include cycle")

set(copy ${WORK_DIR}/broken)
file(REMOVE_RECURSE ${copy})
foreach(folder IN LISTS FOLDERS)
  file(COPY ${SOURCE_DIR}/${folder}/ DESTINATION ${copy}/${folder} FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp")
endforeach()

set(failures "")
foreach(case IN LISTS CASES)
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 file)
  list(GET parts 1 line)
  list(LENGTH parts count)
  set(expected "")
  if(count GREATER 2)
    list(GET parts 2 expected)
  endif()
  file(READ ${copy}/${file} original)
  file(APPEND ${copy}/${file} "\n${line}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${copy} -DWINDOW=ON -DQT_WIDGETS_DIR=${QT_WIDGETS_DIR}
                          -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(WRITE ${copy}/${file} "${original}")
  string(FIND "${err}" "${expected}" at)
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      list(APPEND failures "${file} + ${line}: the check failed on an allowed include:\n${err}")
    endif()
  elseif(result EQUAL 0)
    list(APPEND failures "${file} + ${line}: the check passed")
  elseif(at EQUAL -1)
    list(APPEND failures "${file} + ${line}: the check failed without \"${expected}\":\n${err}")
  endif()
endforeach()
file(REMOVE_RECURSE ${copy})

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The layer check missed breaks:\n  ${text}")
endif()
list(LENGTH CASES case_count)
message(STATUS "The layer check judged ${case_count} copies of the sources as expected")
