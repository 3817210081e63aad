# Qt's private Gui headers, for the native interface to Qt's Wayland
# connection and its X11 window ids: up to Qt 6.9 the Gui package brings
# their target along; from 6.10 on they are a package of their own, to be
# asked for by name, which older Qt does not know. That package warns that a
# build using them is tied to the Qt it was built with; that is known and
# taken, so the warning is not repeated on every configure. Imported targets
# belong to the folder that finds them: each folder that links
# Qt6::GuiPrivate includes this file.
find_package(Qt6 REQUIRED COMPONENTS Gui)
if(Qt6_VERSION VERSION_GREATER_EQUAL 6.10)
  set(QT_NO_PRIVATE_MODULE_WARNING ON)
  find_package(Qt6 REQUIRED COMPONENTS GuiPrivate)
endif()
