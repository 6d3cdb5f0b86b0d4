# The desk with its links for invoice files (导入发票文件, 导入文件夹) after a scan.
new_program_folder
mkdir -p "$PROGRAM_FOLDER/$TAX_NUMBER"
printf '张三\r\n' | iconv -f UTF-8 -t GB18030 > "$PROGRAM_FOLDER/$TAX_NUMBER/bxr.txt"
start_desk

xdotool type --delay 1 '01,04,044031900111,12345678,88.50,20190401,12345678901234567890,C3D4,'
xdotool key Return
sleep 0.3

shot desk-invoice-files
stop_desk
