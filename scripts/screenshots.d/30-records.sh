# The records window: today's reimbursements as it opens, every row after a
# search with no filter, the reimburser correction's input box, and the
# import window.
new_program_folder
mkdir -p "$PROGRAM_FOLDER/$TAX_NUMBER"
cp "$PROGRAM_FOLDER/database/fpbx.db" "$PROGRAM_FOLDER/$TAX_NUMBER/fpbx.db"
today=$(date +%Y-%m-%d)
{
  echo "BEGIN;"
  names=(张三 李四 王五 赵六 点击修改 钱七)
  for i in $(seq 0 29); do
    day=$(date -d "$today -$((i / 8)) day" +%Y-%m-%d)
    printf "INSERT INTO 发票报销 (发票代码, 发票号码, 开票金额, 开票日期, 报销时间, 报销人, 报销方式, 校验码) VALUES ('0440019001%02d', '%08d', %d.%02d, '%s', '%s %02d:%02d:%02d', '%s', %d, '');\n" \
      $((i % 7)) $((30117420 + i * 37)) $((20 + i * 17 % 900)) $((i * 29 % 100)) \
      "$(date -d "$day -$((i % 5)) day" +%Y%m%d)" "$day" $((17 - i % 8)) $((i * 7 % 60)) $((i * 13 % 60)) \
      "${names[i % 6]}" $((i % 3))
  done
  echo "COMMIT;"
} | sqlite3 "$PROGRAM_FOLDER/$TAX_NUMBER/fpbx.db"
start_desk

# The link 报销记录 at the right end of the bottom panel.
click_at "$DESK_WINDOW" 527 308
records=$(wait_window 发票报销记录)
xdotool windowfocus --sync "$records"
shot records-window "$records"

# 查询 with no box ticked lists every row; then a row selected.
click_at "$records" 710 56
click_at "$records" 300 200
shot records-search "$records"

# A click in the 报销人 column opens the correction's input box.
click_at "$records" 590 245
box=$(xdotool search --onlyvisible --name '^修改报销人' 2>/dev/null | head -1)
[ -n "$box" ] && shot records-correct-reimburser "$box"
xdotool key Escape
sleep 0.3

# 导入 opens the import window over the records window.
click_at "$records" 797 88
importer=$(wait_window 导入Excel数据)
if [ -n "$importer" ]; then
  xdotool windowfocus --sync "$importer"
  shot import-window "$importer"
  xdotool key Escape
  sleep 0.3
fi
stop_desk
