<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="zh_CN">
<context>
    <name>AddReimburserDialog</name>
    <message>
        <source>添加报销人</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>报销人：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确定</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DatePicker</name>
    <message>
        <source>“%1”不是有效的日期，请重新输入。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>今天</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1”晚于%2，请重新输入。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1”早于%2，请重新输入。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeskTabBar</name>
    <message>
        <source>扫描录入</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>手工录入</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeskWindow</name>
    <message>
        <source>已记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>张</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>报销记录窗口打开时不能扫描，请关闭报销记录窗口后重新扫描这张发票。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>出现异常</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导入发票文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>电子发票核销</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>报销记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导入文件夹</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>添加报销人窗口打开时不能扫描，请关闭添加报销人窗口后重新扫描这张发票。</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>%1 已存在。
要替换它吗？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认替换</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExportGridToFile</name>
    <message>
        <source>正在导出…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>取消</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导出文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在取消…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认导出？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>出现异常</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>文件导出成功！<byte value="xd"/>
<byte value="xd"/>
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ImportDialog</name>
    <message>
        <source>导入Excel数据</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择需要导入的Excel表</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>下载模板</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>浏览</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导入</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在导入，请耐心等待。。。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>共</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模板下载完成！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>模板下载失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择Excel表！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请选择有效的Excel表！</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InvoiceFileList</name>
    <message>
        <source>导入发票文件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已读取 %1 / %2 个文件</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LegacyStartup</name>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在迁移旧数据库……</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ManualEntry</name>
    <message>
        <source>请输入发票代码！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入正确的发票代码！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入发票号码！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入正确的发票号码！</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ManualPanel</name>
    <message>
        <source>点击添加</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>* 发票代码：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>* 发票号码：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>报销人：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开票日期：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>报销成功！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上次提交已记录：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已报销！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>出现异常</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查询失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法确定是否已记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请重新提交核对</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查询中…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordCount</name>
    <message>
        <source>出现异常</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RecordsWindow</name>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发票报销记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查询条件</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发票代码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发票号码</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>报   销  人</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>报销时间</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>开票日期</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查  询</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>重  置</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导  出</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>导  入</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>至</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查询中…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>总共 </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> 条</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>共计算中…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入发票代码！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入发票号码！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请输入报销人！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>出现异常</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>修改报销人-&gt;发票号码:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>报销人:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最长输入8个字符！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>保存成功</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>删除记录？</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>确认</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ReimburserFile</name>
    <message>
        <source>请输入报销人！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>最长输入8个字符！</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Reimbursers</name>
    <message>
        <source>请选择报销人！</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RunDesk</name>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>软件有更新，点击确定开始更新！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>出现异常</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>启动失败，请先检查是否安装开票软件！</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RunUpdater</name>
    <message>
        <source>不能单独启动</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScanPanel</name>
    <message>
        <source>等待扫描</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请连接扫描枪！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>报销人：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>点击添加</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>发票号码：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>报销成功!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>上次扫描已记录：</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>已报销!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>出现异常</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查询失败!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>无法确定是否已记录</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>请重新扫描核对</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>未记录!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>您扫的不是发票信息！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>查询中…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>UpdaterWindow</name>
    <message>
        <source>在线更新</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>正在下载更新。。。</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>更新失败！</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>提示</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
