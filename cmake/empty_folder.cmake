# SPDX-License-Identifier: MIT
# cmake -DDIR=FOLDER -P empty_folder.cmake: FOLDER, there and empty.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
