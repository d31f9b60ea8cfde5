# Writes libprotobuf's copy of the schema (see bench/CMakeLists.txt).
file(READ ${IN} text)
string(REPLACE "package protocol;" "package protocol_ref;" text "${text}")
string(REPLACE "bool has_choice = 12;" "bool has_choice_flag = 12;" text "${text}")
string(REGEX REPLACE "(repeated (u?int(32|64)|bool) [a-z_0-9]+ = [0-9]+);" "\\1 [packed = false];" text "${text}")
file(WRITE ${OUT} "${text}")
