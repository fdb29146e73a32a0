<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>About</name>
    <message>
        <source>About Vextora Client</source>
        <translation>关于 Vextora Client</translation>
    </message>
    <message>
        <source>Vextora Client is video management software for ONVIF-compatible IP cameras, video encoders and recording devices: live view, camera configuration, events, local recording and playback.</source>
        <translation>Vextora Client 是面向 ONVIF 兼容网络摄像机、视频编码器和录像设备的视频管理软件：实时预览、摄像机配置、事件、本地录像和回放。</translation>
    </message>
    <message>
        <source>Product information</source>
        <translation>产品信息</translation>
    </message>
    <message>
        <source>Website</source>
        <translation>网站</translation>
    </message>
    <message>
        <source>Thank you for using Vextora Client.</source>
        <translation>感谢使用 Vextora Client。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>AddDevice</name>
    <message>
        <source>Add camera</source>
        <translation>添加摄像机</translation>
    </message>
    <message>
        <source>Camera connection</source>
        <translation>摄像机连接</translation>
    </message>
    <message>
        <source>Enter the ONVIF device address and credentials. Vextora will retrieve the available media profiles after the camera is added.</source>
        <translation>输入 ONVIF 设备地址和凭据。添加摄像机后，Vextora 将获取可用的媒体配置。</translation>
    </message>
    <message>
        <source>Connection details</source>
        <translation>连接详情</translation>
    </message>
    <message>
        <source>Host or IP address</source>
        <translation>主机名或 IP 地址</translation>
    </message>
    <message>
        <source>192.168.1.64 or camera.example.local</source>
        <translation>192.168.1.64 或 camera.example.local</translation>
    </message>
    <message>
        <source>ONVIF port</source>
        <translation>ONVIF 端口</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Camera administrator account</source>
        <translation>摄像机管理员账户</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Camera password</source>
        <translation>摄像机密码</translation>
    </message>
    <message>
        <source>Show password</source>
        <translation>显示密码</translation>
    </message>
    <message>
        <source>Authentication</source>
        <translation>认证方式</translation>
    </message>
    <message>
        <source>Use HTTPS for the ONVIF connection</source>
        <translation>ONVIF 连接使用 HTTPS</translation>
    </message>
    <message>
        <source>Credentials are used only to connect to this camera. Use a dedicated camera account with the minimum required permissions.</source>
        <translation>凭据仅用于连接此摄像机。请使用仅具备所需最低权限的专用摄像机账户。</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>HTTP Digest</source>
        <translation>HTTP 摘要认证</translation>
    </message>
    <message>
        <source>WS-Username Token</source>
        <translation>WS 用户名令牌</translation>
    </message>
    <message>
        <source>Modify device - </source>
        <translation>修改设备 - </translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Edit camera connection</source>
        <translation>编辑摄像机连接</translation>
    </message>
    <message>
        <source>Update the ONVIF address or credentials for this camera.</source>
        <translation>更新此摄像机的 ONVIF 地址或凭据。</translation>
    </message>
    <message>
        <source>Add device</source>
        <translation>添加设备</translation>
    </message>
    <message>
        <source>Invalid camera login</source>
        <translation>摄像机登录信息无效</translation>
    </message>
    <message>
        <source>The camera username or password is too long for this client.</source>
        <translation>摄像机用户名或密码过长，本客户端无法使用。</translation>
    </message>
    <message>
        <source>Invalid camera address</source>
        <translation>摄像机地址无效</translation>
    </message>
    <message>
        <source>Enter a host name or a valid IPv4 or IPv6 address. Enter the port separately.</source>
        <translation>请输入主机名或有效的 IPv4 或 IPv6 地址。端口请单独填写。</translation>
    </message>
    <message>
        <source>Enter the camera IP address or host name.</source>
        <translation>请输入摄像机的 IP 地址或主机名。</translation>
    </message>
    <message>
        <source>Enter only the host name or IP address, without a URL path.</source>
        <translation>只输入主机名或 IP 地址，不要包含 URL 路径。</translation>
    </message>
    <message>
        <source>Invalid IPv6 interface</source>
        <translation>IPv6 接口无效</translation>
    </message>
    <message>
        <source>A link-local IPv6 address needs the local interface, for example fe80::10%12.</source>
        <translation>链路本地 IPv6 地址需要指定本地接口，例如 fe80::10%12。</translation>
    </message>
    <message>
        <source>Invalid ONVIF port</source>
        <translation>ONVIF 端口无效</translation>
    </message>
    <message>
        <source>Enter a port number between 1 and 65535.</source>
        <translation>请输入 1 到 65535 之间的端口号。</translation>
    </message>
    <message>
        <source>The camera address, username and password cannot contain line breaks, tabs or other control characters.</source>
        <translation>摄像机地址、用户名和密码不能包含换行符、制表符或其他控制字符。</translation>
    </message>
</context>
<context>
    <name>AddEventAction</name>
    <message>
        <source>Add event action</source>
        <translation>添加事件动作</translation>
    </message>
    <message>
        <source>Event type</source>
        <translation>事件类型</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>动作</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>预置位</translation>
    </message>
    <message>
        <source>File Path</source>
        <translation>文件路径</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Please select external program</source>
        <translation>请选择外部程序</translation>
    </message>
    <message>
        <source>Execute Files (*.*)</source>
        <translation>可执行文件 (*.*)</translation>
    </message>
</context>
<context>
    <name>AddOSD</name>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Text setting</source>
        <translation>文字设置</translation>
    </message>
    <message>
        <source>Text Type</source>
        <translation>文字类型</translation>
    </message>
    <message>
        <source>Plain Text</source>
        <translation>纯文本</translation>
    </message>
    <message>
        <source>Date Format</source>
        <translation>日期格式</translation>
    </message>
    <message>
        <source>Time Format</source>
        <translation>时间格式</translation>
    </message>
    <message>
        <source>Font Size</source>
        <translation>字体大小</translation>
    </message>
    <message>
        <source>Font Color</source>
        <translation>字体颜色</translation>
    </message>
    <message>
        <source>Background Color</source>
        <translation>背景颜色</translation>
    </message>
    <message>
        <source>Image setting</source>
        <translation>图像设置</translation>
    </message>
    <message>
        <source>Path</source>
        <translation>路径</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Add OSD</source>
        <translation>添加 OSD</translation>
    </message>
    <message>
        <source>Modify OSD</source>
        <translation>修改 OSD</translation>
    </message>
    <message>
        <source>OSD settings</source>
        <translation>OSD 设置</translation>
    </message>
    <message>
        <source>Get video source configuration failed</source>
        <translation>获取视频源配置失败</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Get OSD configuration options failed. reason : %1</source>
        <translation>获取 OSD 配置选项失败。原因：%1</translation>
    </message>
    <message>
        <source>Get OSD configuration failed. reason : %1</source>
        <translation>获取 OSD 配置失败。原因：%1</translation>
    </message>
    <message>
        <source>Modify OSD configuration failed. reason : %1</source>
        <translation>修改 OSD 配置失败。原因：%1</translation>
    </message>
    <message>
        <source>Add OSD configuration failed. reason : %1</source>
        <translation>添加 OSD 配置失败。原因：%1</translation>
    </message>
</context>
<context>
    <name>AddOSD2</name>
    <message>
        <source>Add OSD</source>
        <translation>添加 OSD</translation>
    </message>
    <message>
        <source>Modify OSD</source>
        <translation>修改 OSD</translation>
    </message>
    <message>
        <source>OSD settings</source>
        <translation>OSD 设置</translation>
    </message>
    <message>
        <source>Get video source configuration failed</source>
        <translation>获取视频源配置失败</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Get OSD configuration options failed. reason : %1</source>
        <translation>获取 OSD 配置选项失败。原因：%1</translation>
    </message>
    <message>
        <source>Get OSD configuration failed. reason : %1</source>
        <translation>获取 OSD 配置失败。原因：%1</translation>
    </message>
    <message>
        <source>Modify OSD configuration failed. reason : %1</source>
        <translation>修改 OSD 配置失败。原因：%1</translation>
    </message>
    <message>
        <source>Add OSD configuration failed. reason : %1</source>
        <translation>添加 OSD 配置失败。原因：%1</translation>
    </message>
</context>
<context>
    <name>AddReceiver</name>
    <message>
        <source>Add receiver</source>
        <translation>添加接收器</translation>
    </message>
    <message>
        <source>Media Uri</source>
        <translation>媒体 URI</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>Stream Type</source>
        <translation>流类型</translation>
    </message>
    <message>
        <source>Transport Protocol</source>
        <translation>传输协议</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modify receiver</source>
        <translation>修改接收器</translation>
    </message>
    <message>
        <source>Media Uri can not be empty!</source>
        <translation>媒体 URI 不能为空！</translation>
    </message>
    <message>
        <source>Media Uri is too long (at most %1 bytes).</source>
        <translation>媒体 URI 过长（最多 %1 字节）。</translation>
    </message>
</context>
<context>
    <name>AddRecording</name>
    <message>
        <source>Add Recording</source>
        <translation>添加录像</translation>
    </message>
    <message>
        <source>Source ID</source>
        <translation>源 ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>描述</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>内容</translation>
    </message>
    <message>
        <source>Max Retention Time</source>
        <translation>最长保留时间</translation>
    </message>
    <message>
        <source>days</source>
        <translation>天</translation>
    </message>
    <message>
        <source>H:mm:ss</source>
        <translation>H:mm:ss</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modify Recording</source>
        <translation>修改录像</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Please input source id</source>
        <translation>请输入源 ID</translation>
    </message>
    <message>
        <source>Modify Recording failed!!! reason : %1</source>
        <translation>修改录像失败！原因：%1</translation>
    </message>
    <message>
        <source>Add Recording failed!!! reason : %1</source>
        <translation>添加录像失败！原因：%1</translation>
    </message>
</context>
<context>
    <name>AddRecordingJob</name>
    <message>
        <source>Add Recording Job</source>
        <translation>添加录像任务</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>优先级</translation>
    </message>
    <message>
        <source>(higher number, higher priority)</source>
        <translation>（数值越大，优先级越高）</translation>
    </message>
    <message>
        <source>SourceType</source>
        <translation>源类型</translation>
    </message>
    <message>
        <source>SourceToken</source>
        <translation>源令牌</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modify Recording Job</source>
        <translation>修改录像任务</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Please select recording</source>
        <translation>请选择录像</translation>
    </message>
    <message>
        <source>Please select source token</source>
        <translation>请选择源令牌</translation>
    </message>
    <message>
        <source>Modify Recording Job failed!!! reason : %1</source>
        <translation>修改录像任务失败！原因：%1</translation>
    </message>
    <message>
        <source>Add Recording Job failed!!! reason : %1</source>
        <translation>添加录像任务失败！原因：%1</translation>
    </message>
</context>
<context>
    <name>AddTrack</name>
    <message>
        <source>Add Track</source>
        <translation>添加轨道</translation>
    </message>
    <message>
        <source>Track type</source>
        <translation>轨道类型</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>描述</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Modify Track</source>
        <translation>修改轨道</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Modify Track failed!!! reason : %1</source>
        <translation>修改轨道失败！原因：%1</translation>
    </message>
    <message>
        <source>Add Track failed!!! reason : %1</source>
        <translation>添加轨道失败！原因：%1</translation>
    </message>
</context>
<context>
    <name>AddUser</name>
    <message>
        <source>Add User</source>
        <translation>添加用户</translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Repeat password</source>
        <translation>确认密码</translation>
    </message>
    <message>
        <source>User Level</source>
        <translation>用户级别</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Set User</source>
        <translation>修改用户</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>User name can not be empty</source>
        <translation>用户名不能为空</translation>
    </message>
    <message>
        <source>Password does not match</source>
        <translation>两次输入的密码不一致</translation>
    </message>
    <message>
        <source>The user name or password is too long for the camera (at most 99 bytes).</source>
        <translation>用户名或密码过长，摄像机最多接受 99 字节。</translation>
    </message>
</context>
<context>
    <name>AnalyticsSetting</name>
    <message>
        <source>Video Analytics Setting</source>
        <translation>视频分析设置</translation>
    </message>
    <message>
        <source>Motion Detector Setting</source>
        <translation>移动侦测设置</translation>
    </message>
    <message>
        <source>Motion Detector</source>
        <translation>移动侦测</translation>
    </message>
    <message>
        <source>Sensitivity</source>
        <translation>灵敏度</translation>
    </message>
    <message>
        <source>Motion Region</source>
        <translation>侦测区域</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Analytics settings - </source>
        <translation>分析设置 - </translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Analytics setting failed!!!</source>
        <translation>分析设置失败！！！</translation>
    </message>
    <message>
        <source>The camera reports no picture size for this profile.</source>
        <translation>摄像机未报告该配置文件的画面尺寸。</translation>
    </message>
    <message>
        <source>The motion region has too many points for the camera.</source>
        <translation>侦测区域的顶点过多，摄像机无法接受。</translation>
    </message>
</context>
<context>
    <name>AudioEncodingSetting</name>
    <message>
        <source>Audio Encoding Setting</source>
        <translation>音频编码设置</translation>
    </message>
    <message>
        <source>Encoder</source>
        <translation>编码器</translation>
    </message>
    <message>
        <source>Sample rate</source>
        <translation>采样率</translation>
    </message>
    <message>
        <source>Bitrate limit, kbps</source>
        <translation>码率上限（kbps）</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Audio Encoding settings - %1</source>
        <translation>音频编码设置 - %1</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Get audio encoder configuration options failed. reason : %1</source>
        <translation>获取音频编码配置选项失败。原因：%1</translation>
    </message>
    <message>
        <source>Get profile failed! reason : %1</source>
        <translation>获取配置文件失败！原因：%1</translation>
    </message>
    <message>
        <source>Get audio encoder configuration failed</source>
        <translation>获取音频编码配置失败</translation>
    </message>
    <message>
        <source>Audio Encoding setting</source>
        <translation>音频编码设置</translation>
    </message>
    <message>
        <source>Set audio encoder configuration failed! reason : %1</source>
        <translation>设置音频编码配置失败！原因：%1</translation>
    </message>
</context>
<context>
    <name>AudioEncodingSetting2</name>
    <message>
        <source>Audio Encoding settings - %1</source>
        <translation>音频编码设置 - %1</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Get audio encoder configuration options failed! reason : %1</source>
        <translation>获取音频编码配置选项失败！原因：%1</translation>
    </message>
    <message>
        <source>Get audio encoder configuration failed! reason : %1</source>
        <translation>获取音频编码配置失败！原因：%1</translation>
    </message>
    <message>
        <source>Audio Encoding setting</source>
        <translation>音频编码设置</translation>
    </message>
    <message>
        <source>Set audio encoder configuration failed! reason : %1</source>
        <translation>设置音频编码配置失败！原因：%1</translation>
    </message>
</context>
<context>
    <name>CameraCommandQueue</name>
    <message>
        <source>the command was not sent</source>
        <translation>命令未发送</translation>
    </message>
</context>
<context>
    <name>CameraEventIntake</name>
    <message>
        <source>Event unsubscribe</source>
        <translation>取消事件订阅</translation>
    </message>
    <message>
        <source>Event subscribe</source>
        <translation>事件订阅</translation>
    </message>
    <message>
        <source>Stop event poll</source>
        <translation>停止事件轮询</translation>
    </message>
    <message>
        <source>Event poll</source>
        <translation>事件轮询</translation>
    </message>
    <message>
        <source>Motion detected</source>
        <translation>检测到移动</translation>
    </message>
    <message>
        <source>Motion detected: %1</source>
        <translation>检测到移动：%1</translation>
    </message>
    <message>
        <source>Device %1 received %2 event alarm</source>
        <translation>设备 %1 收到 %2 条事件报警</translation>
    </message>
    <message>
        <source>Device %1 received %2 event alarms</source>
        <translation>设备 %1 收到 %2 条事件报警</translation>
    </message>
    <message>
        <source>Event alarm</source>
        <translation>事件报警</translation>
    </message>
    <message>
        <source>LAN camera</source>
        <translation>局域网摄像机</translation>
    </message>
    <message>
        <source>Motion notifications</source>
        <translation>移动侦测通知</translation>
    </message>
</context>
<context>
    <name>CameraLocationModel</name>
    <message>
        <source>No location</source>
        <translation>无位置</translation>
    </message>
</context>
<context>
    <name>ChannelManager</name>
    <message>
        <source>Channel Manager</source>
        <translation>通道管理</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>键</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>详情</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>新建</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Channel Name</source>
        <translation>通道名称</translation>
    </message>
    <message>
        <source>new channel</source>
        <translation>新通道</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>Source Configuration</source>
        <translation>源配置</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Video Encoder Configuration</source>
        <translation>视频编码配置</translation>
    </message>
    <message>
        <source>Audio Encoder Configuration</source>
        <translation>音频编码配置</translation>
    </message>
    <message>
        <source>Video Analytics Configuration</source>
        <translation>视频分析配置</translation>
    </message>
    <message>
        <source>PTZ Configuration</source>
        <translation>云台配置</translation>
    </message>
    <message>
        <source>Metadata Configuration</source>
        <translation>元数据配置</translation>
    </message>
    <message>
        <source>fixed</source>
        <translation>固定</translation>
    </message>
    <message>
        <source>Video Source Configuration</source>
        <translation>视频源配置</translation>
    </message>
    <message>
        <source>Audio Source Configuration</source>
        <translation>音频源配置</translation>
    </message>
    <message>
        <source>Create profile failed! reason : %1</source>
        <translation>创建配置文件失败！原因：%1</translation>
    </message>
    <message>
        <source>Add source configuration failed! reason : %1</source>
        <translation>添加源配置失败！原因：%1</translation>
    </message>
    <message>
        <source>Edit profile failed! reason : %1</source>
        <translation>编辑配置文件失败！原因：%1</translation>
    </message>
    <message>
        <source>Delete profile failed! reason %1</source>
        <translation>删除配置文件失败！原因 %1</translation>
    </message>
    <message>
        <source>name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>token</source>
        <translation>令牌</translation>
    </message>
    <message>
        <source>use count</source>
        <translation>使用计数</translation>
    </message>
    <message>
        <source>bounds</source>
        <translation>边界</translation>
    </message>
    <message>
        <source>rotate mode</source>
        <translation>旋转模式</translation>
    </message>
    <message>
        <source>rotate degree</source>
        <translation>旋转角度</translation>
    </message>
    <message>
        <source>Video Source</source>
        <translation>视频源</translation>
    </message>
    <message>
        <source>framerate</source>
        <translation>帧率</translation>
    </message>
    <message>
        <source>resolution</source>
        <translation>分辨率</translation>
    </message>
    <message>
        <source>Imaging Settings</source>
        <translation>图像设置</translation>
    </message>
    <message>
        <source>brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>color saturation</source>
        <translation>色彩饱和度</translation>
    </message>
    <message>
        <source>contrast</source>
        <translation>对比度</translation>
    </message>
    <message>
        <source>sharpness</source>
        <translation>锐度</translation>
    </message>
    <message>
        <source>IrCut filter</source>
        <translation>红外滤光片</translation>
    </message>
    <message>
        <source>backlight compensation</source>
        <translation>背光补偿</translation>
    </message>
    <message>
        <source>white balance</source>
        <translation>白平衡</translation>
    </message>
    <message>
        <source>wide dynamic range</source>
        <translation>宽动态</translation>
    </message>
    <message>
        <source>exposure</source>
        <translation>曝光</translation>
    </message>
    <message>
        <source>focus</source>
        <translation>对焦</translation>
    </message>
    <message>
        <source>mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>priority</source>
        <translation>优先级</translation>
    </message>
    <message>
        <source>exposure time</source>
        <translation>曝光时间</translation>
    </message>
    <message>
        <source>min exposure time</source>
        <translation>最小曝光时间</translation>
    </message>
    <message>
        <source>max exposure time</source>
        <translation>最大曝光时间</translation>
    </message>
    <message>
        <source>gain</source>
        <translation>增益</translation>
    </message>
    <message>
        <source>min gain</source>
        <translation>最小增益</translation>
    </message>
    <message>
        <source>max gain</source>
        <translation>最大增益</translation>
    </message>
    <message>
        <source>Iris</source>
        <translation>光圈</translation>
    </message>
    <message>
        <source>min Iris</source>
        <translation>最小光圈</translation>
    </message>
    <message>
        <source>max Iris</source>
        <translation>最大光圈</translation>
    </message>
    <message>
        <source>auto focus mode</source>
        <translation>自动对焦模式</translation>
    </message>
    <message>
        <source>default speed</source>
        <translation>默认速度</translation>
    </message>
    <message>
        <source>near limit</source>
        <translation>近端限位</translation>
    </message>
    <message>
        <source>far limit</source>
        <translation>远端限位</translation>
    </message>
    <message>
        <source>Audio Source</source>
        <translation>音频源</translation>
    </message>
    <message>
        <source>channels</source>
        <translation>声道数</translation>
    </message>
    <message>
        <source>ip address</source>
        <translation>IP 地址</translation>
    </message>
    <message>
        <source>port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>TTL</source>
        <translation>生存时间</translation>
    </message>
    <message>
        <source>auto start</source>
        <translation>自动启动</translation>
    </message>
    <message>
        <source>encoding</source>
        <translation>编码</translation>
    </message>
    <message>
        <source>session timeout</source>
        <translation>会话超时</translation>
    </message>
    <message>
        <source>quality</source>
        <translation>质量</translation>
    </message>
    <message>
        <source>frame rate</source>
        <translation>帧率</translation>
    </message>
    <message>
        <source>bitrate</source>
        <translation>码率</translation>
    </message>
    <message>
        <source>encoding interval</source>
        <translation>编码间隔</translation>
    </message>
    <message>
        <source>multicast</source>
        <translation>组播</translation>
    </message>
    <message>
        <source>sample rate</source>
        <translation>采样率</translation>
    </message>
    <message>
        <source>pan tilt limits</source>
        <translation>水平/垂直限位</translation>
    </message>
    <message>
        <source>zoom limits</source>
        <translation>变倍限位</translation>
    </message>
    <message>
        <source>default ptz speed</source>
        <translation>默认云台速度</translation>
    </message>
    <message>
        <source>default ptz timeout</source>
        <translation>默认云台超时</translation>
    </message>
    <message>
        <source>PTZ Node</source>
        <translation>云台节点</translation>
    </message>
    <message>
        <source>home supported</source>
        <translation>支持原点</translation>
    </message>
    <message>
        <source>fixed home position</source>
        <translation>固定原点</translation>
    </message>
    <message>
        <source>maximum number of presets</source>
        <translation>最大预置位数</translation>
    </message>
    <message>
        <source>geo move</source>
        <translation>地理移动</translation>
    </message>
    <message>
        <source>auxiliary commands</source>
        <translation>辅助命令</translation>
    </message>
    <message>
        <source>supported ptz spaces</source>
        <translation>支持的云台空间</translation>
    </message>
    <message>
        <source>geo location</source>
        <translation>地理位置</translation>
    </message>
    <message>
        <source>shape polygon</source>
        <translation>形状多边形</translation>
    </message>
    <message>
        <source>analytics</source>
        <translation>分析</translation>
    </message>
    <message>
        <source>ptz position</source>
        <translation>云台位置</translation>
    </message>
    <message>
        <source>ptz status</source>
        <translation>云台状态</translation>
    </message>
    <message>
        <source>events dialect</source>
        <translation>事件方言</translation>
    </message>
    <message>
        <source>events topic expression</source>
        <translation>事件主题表达式</translation>
    </message>
    <message>
        <source>compression type</source>
        <translation>压缩类型</translation>
    </message>
    <message>
        <source>Profile %1 is fixed and cannot be deleted.</source>
        <translation>配置文件 %1 是固定的，无法删除。</translation>
    </message>
    <message>
        <source>Delete profile</source>
        <translation>删除配置文件</translation>
    </message>
    <message>
        <source>Delete profile %1 from %2?</source>
        <translation>要从 %2 删除配置文件 %1 吗？</translation>
    </message>
</context>
<context>
    <name>ChannelManager2</name>
    <message>
        <source>Channel Manager</source>
        <translation>通道管理</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>键</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>详情</translation>
    </message>
    <message>
        <source>fixed</source>
        <translation>固定</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>新建</translation>
    </message>
    <message>
        <source>Create profile failed! reason : %1</source>
        <translation>创建配置文件失败！原因：%1</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>编辑</translation>
    </message>
    <message>
        <source>Edit profile failed! reason : %1</source>
        <translation>编辑配置文件失败！原因：%1</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Delete profile failed! reason : %1</source>
        <translation>删除配置文件失败！原因：%1</translation>
    </message>
    <message>
        <source>Profile %1 is fixed and cannot be deleted.</source>
        <translation>配置文件 %1 是固定的，无法删除。</translation>
    </message>
    <message>
        <source>Delete profile</source>
        <translation>删除配置文件</translation>
    </message>
    <message>
        <source>Delete profile %1 from %2?</source>
        <translation>要从 %2 删除配置文件 %1 吗？</translation>
    </message>
</context>
<context>
    <name>CountingModelChoice</name>
    <message>
        <source>Choose a trusted local AI model</source>
        <translation>选择受信任的本地 AI 模型</translation>
    </message>
    <message>
        <source>YOLOX model manifest (*.json)</source>
        <translation>YOLOX 模型清单 (*.json)</translation>
    </message>
</context>
<context>
    <name>CountingOptionsDialog</name>
    <message>
        <source>AI counting options</source>
        <translation>AI 计数选项</translation>
    </message>
    <message>
        <source>Line crossing (IN / OUT)</source>
        <translation>越线计数（进 / 出）</translation>
    </message>
    <message>
        <source>Zone occupancy (Inside now)</source>
        <translation>区域占用（当前在内）</translation>
    </message>
    <message>
        <source>Conveyor (Forward / Reverse)</source>
        <translation>传送带（正向 / 反向）</translation>
    </message>
    <message>
        <source>Counting mode:</source>
        <translation>计数模式：</translation>
    </message>
    <message>
        <source>%1 (preview)</source>
        <translation>%1（预览）</translation>
    </message>
    <message>
        <source>%1 (model default)</source>
        <translation>%1（模型默认）</translation>
    </message>
    <message>
        <source>Model default</source>
        <translation>模型默认</translation>
    </message>
    <message>
        <source>What to count:</source>
        <translation>计数对象：</translation>
    </message>
    <message>
        <source> FPS</source>
        <translation> 帧/秒</translation>
    </message>
    <message>
        <source>Model default (%1 FPS)</source>
        <translation>模型默认（%1 帧/秒）</translation>
    </message>
    <message>
        <source>Maximum analysis rate. Lower values reduce load but may miss fast objects. The live video frame rate is unchanged.</source>
        <translation>最大分析速率。较低的值可降低负载，但可能漏掉快速移动的目标。实时视频帧率不变。</translation>
    </message>
    <message>
        <source>Analysis rate:</source>
        <translation>分析速率：</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关</translation>
    </message>
    <message>
        <source>Alert when inside reaches:</source>
        <translation>区域内数量达到时提醒：</translation>
    </message>
    <message>
        <source>Start counting</source>
        <translation>开始计数</translation>
    </message>
    <message>
        <source>Mark two corners on the video. The occupancy alert is shown only on this tile.</source>
        <translation>在视频上标记两个对角。占用提醒只显示在此窗格上。</translation>
    </message>
    <message>
        <source>Draw the line across the belt. The arrow shows Forward; reverse passes are shown separately.</source>
        <translation>横跨传送带画线。箭头表示正向；反向通过单独显示。</translation>
    </message>
    <message>
        <source>Mark two points on the video. The arrow points in the IN direction.</source>
        <translation>在视频上标记两个点。箭头指向“进”的方向。</translation>
    </message>
    <message>
        <source>Preview class: verify detection and totals on your own video before using them operationally.</source>
        <translation>预览类别：在实际使用前，请先用您自己的视频核实检测结果和总数。</translation>
    </message>
</context>
<context>
    <name>CustomLayoutWidget</name>
    <message>
        <source>Custom layout setting</source>
        <translation>自定义布局设置</translation>
    </message>
    <message>
        <source>Grid size</source>
        <translation>网格大小</translation>
    </message>
    <message>
        <source>Row</source>
        <translation>行</translation>
    </message>
    <message>
        <source>Col</source>
        <translation>列</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>DeviceActions</name>
    <message>
        <source>Time settings</source>
        <translation>时间设置</translation>
    </message>
    <message>
        <source>Network settings</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <source>Image settings</source>
        <translation>图像设置</translation>
    </message>
    <message>
        <source>Capture snapshot</source>
        <translation>抓拍</translation>
    </message>
    <message>
        <source>Video encoding settings</source>
        <translation>视频编码设置</translation>
    </message>
    <message>
        <source>Audio encoding settings</source>
        <translation>音频编码设置</translation>
    </message>
    <message>
        <source>Event subscribe</source>
        <translation>事件订阅</translation>
    </message>
    <message>
        <source>Event poll</source>
        <translation>事件轮询</translation>
    </message>
    <message>
        <source>Event viewer</source>
        <translation>事件查看器</translation>
    </message>
    <message>
        <source>Event action settings ...</source>
        <translation>事件联动设置 ...</translation>
    </message>
    <message>
        <source>Recording replay</source>
        <translation>录像回放</translation>
    </message>
    <message>
        <source>Recording control</source>
        <translation>录像控制</translation>
    </message>
    <message>
        <source>Reboot</source>
        <translation>重启</translation>
    </message>
    <message>
        <source>Soft reset</source>
        <translation>软复位</translation>
    </message>
    <message>
        <source>All parameters are set to their factory default values, except basic network setting</source>
        <translation>除基本网络设置外，所有参数恢复为出厂默认值</translation>
    </message>
    <message>
        <source>Hard reset</source>
        <translation>硬复位</translation>
    </message>
    <message>
        <source>All parameters are set to their factory default values</source>
        <translation>所有参数恢复为出厂默认值</translation>
    </message>
    <message>
        <source>Firmware upgrade</source>
        <translation>固件升级</translation>
    </message>
    <message>
        <source>Preset manager</source>
        <translation>预置位管理</translation>
    </message>
    <message>
        <source>User manager</source>
        <translation>用户管理</translation>
    </message>
    <message>
        <source>OSD Setting</source>
        <translation>OSD 设置</translation>
    </message>
    <message>
        <source>Device information</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <source>Add device</source>
        <translation>添加设备</translation>
    </message>
    <message>
        <source>Delete device</source>
        <translation>删除设备</translation>
    </message>
    <message>
        <source>Modify device</source>
        <translation>修改设备</translation>
    </message>
    <message>
        <source>Clear devices</source>
        <translation>清空设备</translation>
    </message>
    <message>
        <source>Export device list...</source>
        <translation>导出设备列表...</translation>
    </message>
    <message>
        <source>Import device list...</source>
        <translation>导入设备列表...</translation>
    </message>
    <message>
        <source>Set login user</source>
        <translation>设置登录用户</translation>
    </message>
    <message>
        <source>System backup</source>
        <translation>系统备份</translation>
    </message>
    <message>
        <source>System restore</source>
        <translation>系统恢复</translation>
    </message>
    <message>
        <source>Analytics setting</source>
        <translation>智能分析设置</translation>
    </message>
    <message>
        <source>Relay output settings</source>
        <translation>继电器输出设置</translation>
    </message>
    <message>
        <source>Channel manager</source>
        <translation>通道管理</translation>
    </message>
    <message>
        <source>System log</source>
        <translation>系统日志</translation>
    </message>
    <message>
        <source>Receiver manager</source>
        <translation>接收器管理</translation>
    </message>
</context>
<context>
    <name>DeviceCall</name>
    <message>
        <source>Reading the camera…</source>
        <translation>正在读取摄像机…</translation>
    </message>
    <message>
        <source>Sending to the camera…</source>
        <translation>正在发送到摄像机…</translation>
    </message>
</context>
<context>
    <name>DeviceInfo</name>
    <message>
        <source>Device Information</source>
        <translation>设备信息</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>主机</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Manufacturer</source>
        <translation>制造商</translation>
    </message>
    <message>
        <source>Model</source>
        <translation>型号</translation>
    </message>
    <message>
        <source>Firmware</source>
        <translation>固件</translation>
    </message>
    <message>
        <source>SerialNumber</source>
        <translation>序列号</translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation>硬件</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP 地址</translation>
    </message>
    <message>
        <source>MAC address</source>
        <translation>MAC 地址</translation>
    </message>
    <message>
        <source>ONVIF version</source>
        <translation>ONVIF 版本</translation>
    </message>
    <message>
        <source>URI</source>
        <translation>URI</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>DeviceListController</name>
    <message numerus="yes">
        <source>The saved device list was damaged and no copy of it could be kept; %n camera(s) could not be read.</source>
        <translation>
            <numerusform>保存的设备列表已损坏，且无法保留其副本；%n 台摄像机无法读取。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>The saved device list was damaged: the file is kept as %1; %n camera(s) could not be read.</source>
        <translation>
            <numerusform>保存的设备列表已损坏：该文件已保留为 %1；%n 台摄像机无法读取。</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n saved camera(s) were not loaded: the device list is full. They stay in the settings file.</source>
        <translation>
            <numerusform>%n 台已保存的摄像机未加载：设备列表已满。它们仍保留在设置文件中。</numerusform>
        </translation>
    </message>
    <message>
        <source>Remove device</source>
        <translation>删除设备</translation>
    </message>
    <message>
        <source>Select the parent device to remove it.</source>
        <translation>请选择父设备后再删除。</translation>
    </message>
    <message>
        <source>Remove %1 from the device list?</source>
        <translation>从设备列表中移除 %1？</translation>
    </message>
    <message>
        <source>Clear devices</source>
        <translation>清空设备</translation>
    </message>
    <message>
        <source>Remove all cameras from the device list (%1)?</source>
        <translation>从设备列表中移除全部摄像机（%1 台）？</translation>
    </message>
    <message>
        <source>No IPv6 cameras match the current filters. Click Discover or uncheck IPv6.</source>
        <translation>没有符合当前筛选条件的 IPv6 摄像机。请单击“发现”或取消勾选 IPv6。</translation>
    </message>
    <message>
        <source>No Vextora devices match your search.</source>
        <translation>没有符合搜索条件的 Vextora 设备。</translation>
    </message>
    <message>
        <source>No Vextora devices found. Uncheck Vextora to show all devices.</source>
        <translation>未找到 Vextora 设备。取消勾选 Vextora 以显示所有设备。</translation>
    </message>
    <message>
        <source>No cameras match your search. Clear the filter to show all devices.</source>
        <translation>没有符合搜索条件的摄像机。清除筛选以显示所有设备。</translation>
    </message>
    <message>
        <source>Expand a location to show its cameras. Edit locations from the camera or channel menu.</source>
        <translation>展开位置以显示其摄像机。可在摄像机或通道菜单中编辑位置。</translation>
    </message>
    <message>
        <source>Drag a camera or channel onto a live tile. For a multi-channel device, choose a channel after dropping.</source>
        <translation>将摄像机或通道拖到实时画面上。多通道设备请在放下后选择通道。</translation>
    </message>
    <message>
        <source>Select a camera</source>
        <translation>选择摄像机</translation>
    </message>
    <message>
        <source>Select a camera before opening %1.</source>
        <translation>请先选择摄像机，再打开%1。</translation>
    </message>
    <message>
        <source>Add camera</source>
        <translation>添加摄像机</translation>
    </message>
    <message>
        <source>The device list is full: remove a camera first.</source>
        <translation>设备列表已满：请先删除一台摄像机。</translation>
    </message>
    <message>
        <source>Export device list</source>
        <translation>导出设备列表</translation>
    </message>
    <message>
        <source>Export device list failed!</source>
        <translation>导出设备列表失败！</translation>
    </message>
    <message>
        <source>Import device list</source>
        <translation>导入设备列表</translation>
    </message>
    <message>
        <source>Import device list failed!</source>
        <translation>导入设备列表失败！</translation>
    </message>
    <message>
        <source>Invalid file format!</source>
        <translation>文件格式无效！</translation>
    </message>
    <message>
        <source>Line %1: %2</source>
        <translation>第 %1 行：%2</translation>
    </message>
    <message>
        <source>login</source>
        <translation>登录信息</translation>
    </message>
    <message>
        <source>event actions</source>
        <translation>事件联动</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>, </source>
        <translation>、</translation>
    </message>
    <message numerus="yes">
        <source>%n camera(s) added.</source>
        <translation>
            <numerusform>已添加 %n 台摄像机。</numerusform>
        </translation>
    </message>
    <message>
        <source>Added:</source>
        <translation>已添加：</translation>
    </message>
    <message numerus="yes">
        <source>%n camera(s) already in the list updated from the file.</source>
        <translation>
            <numerusform>已按文件更新 %n 台列表中已有的摄像机。</numerusform>
        </translation>
    </message>
    <message>
        <source>Updated:</source>
        <translation>已更新：</translation>
    </message>
    <message numerus="yes">
        <source>%n camera(s) already in the list and left as they are.</source>
        <translation>
            <numerusform>%n 台摄像机已在列表中，保持不变。</numerusform>
        </translation>
    </message>
    <message>
        <source>Already in the list:</source>
        <translation>已在列表中：</translation>
    </message>
    <message numerus="yes">
        <source>%n remote device(s) skipped: remote devices come from their agents.</source>
        <translation>
            <numerusform>已跳过 %n 台远程设备：远程设备由其代理提供。</numerusform>
        </translation>
    </message>
    <message>
        <source>Skipped:</source>
        <translation>已跳过：</translation>
    </message>
    <message numerus="yes">
        <source>%n camera(s) of the file were not added: the device list is full.</source>
        <translation>
            <numerusform>文件中有 %n 台摄像机未添加：设备列表已满。</numerusform>
        </translation>
    </message>
    <message>
        <source>Not added:</source>
        <translation>未添加：</translation>
    </message>
    <message>
        <source>The file lists no cameras.</source>
        <translation>该文件中没有摄像机。</translation>
    </message>
    <message>
        <source>Checking camera login…</source>
        <translation>正在检查摄像机登录…</translation>
    </message>
    <message>
        <source>Could not start the camera check. Try again.</source>
        <translation>无法开始检查摄像机，请重试。</translation>
    </message>
    <message>
        <source>The camera rejected the login. Check the username, password and authentication method.</source>
        <translation>摄像机拒绝了登录。请检查用户名、密码和认证方式。</translation>
    </message>
</context>
<context>
    <name>DeviceListFile</name>
    <message>
        <source>&quot;%1&quot; is longer than %2 bytes</source>
        <translation>“%1”超过 %2 字节</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a number: &quot;%2&quot;</source>
        <translation>“%1”不是数字：“%2”</translation>
    </message>
    <message>
        <source>&quot;%1&quot; %2 is outside %3..%4</source>
        <translation>“%1”的值 %2 超出 %3..%4</translation>
    </message>
    <message>
        <source>a device has no host</source>
        <translation>设备缺少主机地址</translation>
    </message>
    <message>
        <source>port %1 is outside 1..65535</source>
        <translation>端口 %1 超出 1..65535</translation>
    </message>
    <message>
        <source>the file is larger than 4 MiB</source>
        <translation>文件大于 4 MiB</translation>
    </message>
    <message>
        <source>a document type declaration is not allowed</source>
        <translation>不允许文档类型声明（DOCTYPE）</translation>
    </message>
    <message>
        <source>entity references are not allowed</source>
        <translation>不允许实体引用</translation>
    </message>
    <message>
        <source>elements nest deeper than %1 levels</source>
        <translation>元素嵌套超过 %1 层</translation>
    </message>
    <message>
        <source>the root element is not &quot;VextoraVMS&quot; version &quot;1.0.0&quot;</source>
        <translation>根元素不是版本为“1.0.0”的“VextoraVMS”</translation>
    </message>
    <message>
        <source>not well-formed XML: %1</source>
        <translation>XML 格式不正确：%1</translation>
    </message>
    <message>
        <source>an element has more than %1 attributes</source>
        <translation>某个元素的属性超过 %1 个</translation>
    </message>
    <message>
        <source>&quot;%1&quot; holds a control character</source>
        <translation>“%1”包含控制字符</translation>
    </message>
</context>
<context>
    <name>DeviceModel</name>
    <message>
        <source>Channel %1</source>
        <translation>通道 %1</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>PORT</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>主机</translation>
    </message>
    <message>
        <source>Rtspuri</source>
        <translation>RTSP 地址</translation>
    </message>
    <message>
        <source>State</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>%1 · %2</source>
        <translation>%1 · %2</translation>
    </message>
    <message>
        <source>Double-click to open this channel, or drag it onto a live tile.</source>
        <translation>双击打开此通道，或将其拖到实时画面上。</translation>
    </message>
    <message>
        <source>Unknown Device</source>
        <translation>未知设备</translation>
    </message>
    <message>
        <source>P2P IP Camera</source>
        <translation>P2P 网络摄像机</translation>
    </message>
    <message>
        <source>Unknown Model</source>
        <translation>未知型号</translation>
    </message>
    <message>
        <source>%1 (LAN)</source>
        <translation>%1（局域网）</translation>
    </message>
    <message>
        <source>Channel: %1</source>
        <translation>通道：%1</translation>
    </message>
    <message>
        <source>%1 (P2P)</source>
        <translation>%1（P2P）</translation>
    </message>
    <message>
        <source>Connection: P2P</source>
        <translation>连接：P2P</translation>
    </message>
    <message>
        <source>Connection: LAN</source>
        <translation>连接：局域网</translation>
    </message>
    <message>
        <source>Not authentication</source>
        <translation>未认证</translation>
    </message>
    <message>
        <source>Login required</source>
        <translation>需要登录</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>离线</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>检测中…</translation>
    </message>
    <message>
        <source>Reachable</source>
        <translation>可访问</translation>
    </message>
    <message>
        <source>Online</source>
        <translation>在线</translation>
    </message>
    <message>
        <source>Device status is separate from video playback.</source>
        <translation>设备状态与视频播放无关。</translation>
    </message>
    <message>
        <source>Location: %1</source>
        <translation>位置：%1</translation>
    </message>
    <message>
        <source>IPv4: %1</source>
        <translation>IPv4：%1</translation>
    </message>
    <message>
        <source>IPv6: %1</source>
        <translation>IPv6：%1</translation>
    </message>
</context>
<context>
    <name>DialogCloseButton</name>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>EncodingSetting</name>
    <message>
        <source>Video Encoding settings</source>
        <translation>视频编码设置</translation>
    </message>
    <message>
        <source>Encoder and resolution(pixels)</source>
        <translation>编码器与分辨率（像素）</translation>
    </message>
    <message>
        <source>Framerate, fps</source>
        <translation>帧率（fps）</translation>
    </message>
    <message>
        <source>Encoding interval</source>
        <translation>编码间隔</translation>
    </message>
    <message>
        <source>Bitrate limit, kbps</source>
        <translation>码率上限（kbps）</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>质量</translation>
    </message>
    <message>
        <source>GOV length</source>
        <translation>GOV 长度</translation>
    </message>
    <message>
        <source>Encoder profile</source>
        <translation>编码档次</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Video Encoding settings - %1</source>
        <translation>视频编码设置 - %1</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Get video encoder configuration options failed! reason : %1</source>
        <translation>获取视频编码配置选项失败！原因：%1</translation>
    </message>
    <message>
        <source>Get profile failed! reason : %1</source>
        <translation>获取配置文件失败！原因：%1</translation>
    </message>
    <message>
        <source>Get video encoder configuration failed</source>
        <translation>获取视频编码配置失败</translation>
    </message>
    <message>
        <source>Video Encoding setting</source>
        <translation>视频编码设置</translation>
    </message>
    <message>
        <source>Set video encoder configuration failed! reason : %1</source>
        <translation>设置视频编码配置失败！原因：%1</translation>
    </message>
</context>
<context>
    <name>EncodingSetting2</name>
    <message>
        <source>Video Encoding settings - %1</source>
        <translation>视频编码设置 - %1</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Get video encoder configuration options failed! reason : %1</source>
        <translation>获取视频编码配置选项失败！原因：%1</translation>
    </message>
    <message>
        <source>Get video encoder configuration failed! reason : %1</source>
        <translation>获取视频编码配置失败！原因：%1</translation>
    </message>
    <message>
        <source>Video Encoding setting</source>
        <translation>视频编码设置</translation>
    </message>
    <message>
        <source>Set video encoder configuration failed! reason : %1</source>
        <translation>设置视频编码配置失败！原因：%1</translation>
    </message>
</context>
<context>
    <name>EventAction</name>
    <message>
        <source>All events</source>
        <translation>所有事件</translation>
    </message>
    <message>
        <source>Motion detect</source>
        <translation>移动侦测</translation>
    </message>
    <message>
        <source>Goto preset</source>
        <translation>转到预置位</translation>
    </message>
    <message>
        <source>Call external program</source>
        <translation>调用外部程序</translation>
    </message>
</context>
<context>
    <name>EventActionSetting</name>
    <message>
        <source>Event action setting</source>
        <translation>事件动作设置</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source> - %1</source>
        <translation> - %1</translation>
    </message>
    <message>
        <source>Event type</source>
        <translation>事件类型</translation>
    </message>
    <message>
        <source>Action</source>
        <translation>动作</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>设备</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>数据</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>键</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>A device holds at most 10 event actions.</source>
        <translation>每台设备最多保存 10 个事件动作。</translation>
    </message>
</context>
<context>
    <name>EventViewer</name>
    <message>
        <source>Event viewer</source>
        <translation>事件查看器</translation>
    </message>
    <message>
        <source>Camera events</source>
        <translation>摄像机事件</translation>
    </message>
    <message>
        <source>Newest events are shown first.</source>
        <translation>最新事件显示在最前。</translation>
    </message>
    <message>
        <source>Event data is reported by the selected ONVIF device.</source>
        <translation>事件数据由所选 ONVIF 设备上报。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Event viewer - </source>
        <translation>事件查看器 - </translation>
    </message>
    <message>
        <source>Arrival time</source>
        <translation>到达时间</translation>
    </message>
    <message>
        <source>Topic</source>
        <translation>主题</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>键</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>数据</translation>
    </message>
</context>
<context>
    <name>FaceSnapshotReview</name>
    <message>
        <source>Review face-masked snapshot</source>
        <translation>检查人脸遮挡抓图</translation>
    </message>
    <message>
        <source>Masked faces: %1. The detector can miss faces. Review the image before sharing. Only this snapshot is changed.</source>
        <translation>已遮挡人脸：%1。检测器可能漏检人脸，分享前请检查图像。只修改这张抓图。</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>FloatWidget</name>
    <message>
        <source>Switch Main or SubStream</source>
        <translation>切换主码流或子码流</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>暂停</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Microphone</source>
        <translation>麦克风</translation>
    </message>
    <message>
        <source>Snapshot</source>
        <translation>抓图</translation>
    </message>
    <message>
        <source>Video record</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>音量</translation>
    </message>
    <message>
        <source>PTZ</source>
        <translation>PTZ</translation>
    </message>
    <message>
        <source>Open camera controls (PTZ / Focus)</source>
        <translation>打开摄像机控制（PTZ / 聚焦）</translation>
    </message>
    <message>
        <source>Local Playback — open recordings for this channel</source>
        <translation>本地回放 — 打开此通道的录像</translation>
    </message>
    <message>
        <source>Stream details</source>
        <translation>码流详情</translation>
    </message>
    <message>
        <source>MAIN</source>
        <translation>主码流</translation>
    </message>
    <message>
        <source>SUB</source>
        <translation>子码流</translation>
    </message>
    <message>
        <source>SINGLE</source>
        <translation>单码流</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>Main stream selected. Switch to Sub (lower bandwidth).</source>
        <translation>已选择主码流。切换到子码流（更低带宽）。</translation>
    </message>
    <message>
        <source>Sub stream selected. Switch to Main (higher quality).</source>
        <translation>已选择子码流。切换到主码流（更高画质）。</translation>
    </message>
    <message>
        <source>This channel offers one stream profile.</source>
        <translation>此通道只提供一个码流配置。</translation>
    </message>
    <message>
        <source>Direct stream. Main / Sub selection is not available.</source>
        <translation>直连码流。无法选择主码流 / 子码流。</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Stop microphone</source>
        <translation>关闭麦克风</translation>
    </message>
    <message>
        <source>Restore live audio from the bottom toolbar</source>
        <translation>请从底部工具栏恢复实时音频</translation>
    </message>
    <message>
        <source>Unmute audio</source>
        <translation>取消静音</translation>
    </message>
    <message>
        <source>Mute audio</source>
        <translation>静音</translation>
    </message>
    <message>
        <source>Motion notifications on — click to turn off</source>
        <translation>移动侦测通知已开启 — 点击关闭</translation>
    </message>
    <message>
        <source>Enable motion notifications for this channel</source>
        <translation>为此通道开启移动侦测通知</translation>
    </message>
    <message>
        <source>PTZ Up</source>
        <translation>云台向上</translation>
    </message>
    <message>
        <source>PTZ Left</source>
        <translation>云台向左</translation>
    </message>
    <message>
        <source>PTZ Down</source>
        <translation>云台向下</translation>
    </message>
    <message>
        <source>PTZ Right</source>
        <translation>云台向右</translation>
    </message>
    <message>
        <source>Zoom out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Zoom in</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>PTZ Move</source>
        <translation>云台移动</translation>
    </message>
    <message>
        <source>Absolute move</source>
        <translation>绝对移动</translation>
    </message>
    <message>
        <source>Relative move</source>
        <translation>相对移动</translation>
    </message>
    <message>
        <source>Continuous move</source>
        <translation>连续移动</translation>
    </message>
    <message>
        <source>Pan</source>
        <translation>水平</translation>
    </message>
    <message>
        <source>Tilt</source>
        <translation>垂直</translation>
    </message>
    <message>
        <source>Pan Speed</source>
        <translation>水平速度</translation>
    </message>
    <message>
        <source>Tilt Speed</source>
        <translation>垂直速度</translation>
    </message>
    <message>
        <source>Zoom</source>
        <translation>变倍</translation>
    </message>
    <message>
        <source>Zoom Speed</source>
        <translation>变倍速度</translation>
    </message>
    <message>
        <source>Pan Velocity</source>
        <translation>水平速率</translation>
    </message>
    <message>
        <source>Zoom Velocity</source>
        <translation>变倍速率</translation>
    </message>
    <message>
        <source>Move</source>
        <translation>移动</translation>
    </message>
    <message>
        <source>Focus</source>
        <translation>聚焦</translation>
    </message>
    <message>
        <source>Image Focus Move</source>
        <translation>图像聚焦移动</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>距离</translation>
    </message>
    <message>
        <source>Presets</source>
        <translation>预置位</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>原点</translation>
    </message>
    <message>
        <source>Set Home</source>
        <translation>设为原点</translation>
    </message>
    <message>
        <source>Set Preset</source>
        <translation>设置预置位</translation>
    </message>
    <message>
        <source>Go to</source>
        <translation>转到</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Camera controls</source>
        <translation>摄像机控制</translation>
    </message>
    <message>
        <source>Close camera controls</source>
        <translation>关闭摄像机控制</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Set preset failed! reason : %1</source>
        <translation>设置预置位失败！原因：%1</translation>
    </message>
    <message>
        <source>Preset error</source>
        <translation>预置位错误</translation>
    </message>
    <message>
        <source>Could not move to the preset. Reason: %1</source>
        <translation>无法转到预置位。原因：%1</translation>
    </message>
    <message>
        <source>Remove preset failed! reason : %1</source>
        <translation>删除预置位失败！原因：%1</translation>
    </message>
    <message>
        <source>The camera did not carry out the focus move: %1</source>
        <translation>摄像机未执行聚焦移动：%1</translation>
    </message>
    <message>
        <source>The camera did not confirm Stop: %1</source>
        <translation>摄像机未确认停止：%1</translation>
    </message>
    <message>
        <source>Waiting for the camera to answer…</source>
        <translation>正在等待摄像机应答…</translation>
    </message>
    <message>
        <source>The camera has not answered the commands before; this one was not sent.</source>
        <translation>摄像机尚未应答之前的命令，本条命令未发送。</translation>
    </message>
    <message>
        <source>The camera did not carry out the move: %1</source>
        <translation>摄像机未执行移动：%1</translation>
    </message>
    <message>
        <source>The camera did not go to its home position: %1</source>
        <translation>摄像机未转到原点位置：%1</translation>
    </message>
    <message>
        <source>The camera did not store the home position: %1</source>
        <translation>摄像机未保存原点位置：%1</translation>
    </message>
    <message>
        <source>Remove preset</source>
        <translation>删除预置位</translation>
    </message>
    <message>
        <source>Remove preset %1 from %2?</source>
        <translation>从 %2 删除预置位 %1？</translation>
    </message>
    <message>
        <source>Reading the camera…</source>
        <translation>正在读取摄像机…</translation>
    </message>
    <message>
        <source>No PTZ or focus controls are available for this channel.</source>
        <translation>此通道没有可用的云台或聚焦控制。</translation>
    </message>
</context>
<context>
    <name>ImageSetting</name>
    <message>
        <source>Image settings</source>
        <translation>图像设置</translation>
    </message>
    <message>
        <source>Focus Mode</source>
        <translation>聚焦模式</translation>
    </message>
    <message>
        <source>Focus default speed</source>
        <translation>聚焦默认速度</translation>
    </message>
    <message>
        <source>Focus near limit</source>
        <translation>聚焦近限</translation>
    </message>
    <message>
        <source>Focus far limit</source>
        <translation>聚焦远限</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>Color saturation</source>
        <translation>色彩饱和度</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>对比度</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>锐度</translation>
    </message>
    <message>
        <source>White balance mode</source>
        <translation>白平衡模式</translation>
    </message>
    <message>
        <source>White balance Cb</source>
        <translation>白平衡 Cb</translation>
    </message>
    <message>
        <source>White balance Cr</source>
        <translation>白平衡 Cr</translation>
    </message>
    <message>
        <source>Wide dynamic range mode</source>
        <translation>宽动态模式</translation>
    </message>
    <message>
        <source>Wide dynamic range level</source>
        <translation>宽动态级别</translation>
    </message>
    <message>
        <source>Exposure mode</source>
        <translation>曝光模式</translation>
    </message>
    <message>
        <source>Exposure priority</source>
        <translation>曝光优先</translation>
    </message>
    <message>
        <source>Exposure window</source>
        <translation>曝光窗口</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>右</translation>
    </message>
    <message>
        <source>Top</source>
        <translation>上</translation>
    </message>
    <message>
        <source>Bottom</source>
        <translation>下</translation>
    </message>
    <message>
        <source>Exposure gain</source>
        <translation>曝光增益</translation>
    </message>
    <message>
        <source>Exposure min gain</source>
        <translation>最小曝光增益</translation>
    </message>
    <message>
        <source>Exposure max gain</source>
        <translation>最大曝光增益</translation>
    </message>
    <message>
        <source>Exposure time</source>
        <translation>曝光时间</translation>
    </message>
    <message>
        <source>Exposure min time</source>
        <translation>最短曝光时间</translation>
    </message>
    <message>
        <source>Exposure max time</source>
        <translation>最长曝光时间</translation>
    </message>
    <message>
        <source>Exposure iris</source>
        <translation>曝光光圈</translation>
    </message>
    <message>
        <source>Exposure min iris</source>
        <translation>最小光圈</translation>
    </message>
    <message>
        <source>Exposure max iris</source>
        <translation>最大光圈</translation>
    </message>
    <message>
        <source>Infrared cutoff filter settings</source>
        <translation>红外截止滤光片设置</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Image settings - </source>
        <translation>图像设置 - </translation>
    </message>
    <message>
        <source>The selected remote channel did not provide an ONVIF video source token.</source>
        <translation>所选远程通道未提供 ONVIF 视频源令牌。</translation>
    </message>
    <message>
        <source>Get video source failed</source>
        <translation>获取视频源失败</translation>
    </message>
    <message>
        <source>Could not read the camera&apos;s image settings (GetImagingSettings).</source>
        <translation>无法读取摄像机的图像设置（GetImagingSettings）。</translation>
    </message>
    <message>
        <source>Could not read the camera&apos;s available image controls (GetOptions).</source>
        <translation>无法读取摄像机可用的图像控制项（GetOptions）。</translation>
    </message>
    <message>
        <source>The camera did not provide an error description.</source>
        <translation>摄像机未提供错误说明。</translation>
    </message>
    <message>
        <source>%1

Reason: %2</source>
        <translation>%1

原因：%2</translation>
    </message>
    <message>
        <source>Set imaging settings failed! reason : %1</source>
        <translation>设置图像参数失败！原因：%1</translation>
    </message>
    <message>
        <source>Backlight compensation mode</source>
        <translation>背光补偿模式</translation>
    </message>
    <message>
        <source>Backlight compensation level</source>
        <translation>背光补偿级别</translation>
    </message>
</context>
<context>
    <name>LanAddressesDialog</name>
    <message>
        <source>Network addresses</source>
        <translation>网络地址</translation>
    </message>
    <message>
        <source>Not discovered</source>
        <translation>未发现</translation>
    </message>
    <message>
        <source>IPv4 address</source>
        <translation>IPv4 地址</translation>
    </message>
    <message>
        <source>IPv6 address</source>
        <translation>IPv6 地址</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>IPv4</source>
        <translation>IPv4</translation>
    </message>
    <message>
        <source>IPv6</source>
        <translation>IPv6</translation>
    </message>
    <message>
        <source>Use for live video</source>
        <translation>用于实时视频</translation>
    </message>
    <message>
        <source>Applies to the next live connection in this session. Open video and recordings are not interrupted.</source>
        <translation>在本次会话的下一次实时连接时生效。已打开的视频和录像不会中断。</translation>
    </message>
</context>
<context>
    <name>LayoutFileLogin</name>
    <message>
        <source>The layout file keeps no password. Enter the login for %1 to open its video.</source>
        <translation>布局文件不保存密码。请输入 %1 的登录信息以打开其视频。</translation>
    </message>
</context>
<context>
    <name>LiveCameraEvents</name>
    <message>
        <source>Motion</source>
        <translation>移动</translation>
    </message>
    <message>
        <source>Alarm input</source>
        <translation>报警输入</translation>
    </message>
    <message>
        <source>Alarm output</source>
        <translation>报警输出</translation>
    </message>
    <message>
        <source>Alarm</source>
        <translation>报警</translation>
    </message>
    <message>
        <source>Analytics</source>
        <translation>智能分析</translation>
    </message>
    <message>
        <source>CPU</source>
        <translation>CPU</translation>
    </message>
    <message>
        <source>Other ONVIF</source>
        <translation>其他 ONVIF</translation>
    </message>
    <message>
        <source>Initial value</source>
        <translation>初始值</translation>
    </message>
    <message>
        <source>Reported</source>
        <translation>已上报</translation>
    </message>
    <message>
        <source>Active (initial)</source>
        <translation>活动（初始）</translation>
    </message>
    <message>
        <source>Active</source>
        <translation>活动</translation>
    </message>
    <message>
        <source>Inactive (initial)</source>
        <translation>非活动（初始）</translation>
    </message>
    <message>
        <source>Inactive</source>
        <translation>非活动</translation>
    </message>
    <message>
        <source>Removed</source>
        <translation>已移除</translation>
    </message>
    <message>
        <source>Recent ONVIF notifications from LAN cameras. Use Event poll or Event subscribe on the camera to receive them.</source>
        <translation>来自局域网摄像机的最新 ONVIF 通知。请在摄像机上使用“事件轮询”或“事件订阅”来接收。</translation>
    </message>
    <message>
        <source>Filter by event type</source>
        <translation>按事件类型筛选</translation>
    </message>
    <message>
        <source>All event types</source>
        <translation>所有事件类型</translation>
    </message>
    <message>
        <source>Search camera, channel or event…</source>
        <translation>搜索摄像机、通道或事件…</translation>
    </message>
    <message>
        <source>Search camera events</source>
        <translation>搜索摄像机事件</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Camera / channel</source>
        <translation>摄像机 / 通道</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>事件</translation>
    </message>
    <message>
        <source>State</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Details</source>
        <translation>详情</translation>
    </message>
    <message>
        <source>Unspecified ONVIF topic</source>
        <translation>未指定的 ONVIF 主题</translation>
    </message>
    <message>
        <source>No channel was confirmed for this event.</source>
        <translation>此事件未确认通道。</translation>
    </message>
    <message>
        <source>Receipt time: the camera did not provide a usable timestamp.</source>
        <translation>接收时间：摄像机未提供可用的时间戳。</translation>
    </message>
    <message>
        <source>No camera events received in this session.</source>
        <translation>本次会话未收到摄像机事件。</translation>
    </message>
    <message>
        <source>Shown: %1 · Session history: %2 (up to %3)</source>
        <translation>显示：%1 · 会话历史：%2（最多 %3）</translation>
    </message>
    <message>
        <source>No camera events match these filters.</source>
        <translation>没有符合筛选条件的摄像机事件。</translation>
    </message>
</context>
<context>
    <name>LiveDiagnostics</name>
    <message>
        <source>No recent decoded video was received.</source>
        <translation>最近没有收到已解码的视频。</translation>
    </message>
    <message>
        <source>The connection attempt failed.</source>
        <translation>连接尝试失败。</translation>
    </message>
    <message>
        <source>The server rejected authentication.</source>
        <translation>服务器拒绝了认证。</translation>
    </message>
    <message>
        <source>Required stream protection could not be negotiated.</source>
        <translation>无法协商所需的码流保护。</translation>
    </message>
    <message>
        <source>The server rejected playback.</source>
        <translation>服务器拒绝了播放。</translation>
    </message>
    <message>
        <source>The stream stopped unexpectedly.</source>
        <translation>码流意外停止。</translation>
    </message>
    <message>
        <source>No stream address matches the selected transport.</source>
        <translation>没有与所选传输方式匹配的码流地址。</translation>
    </message>
    <message>
        <source>The player could not open or start the stream.</source>
        <translation>播放器无法打开或启动码流。</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Camera or channel not found</source>
        <translation>未找到摄像机或通道</translation>
    </message>
    <message>
        <source>Check that it is still listed under Cameras.</source>
        <translation>请确认它仍在摄像机列表中。</translation>
    </message>
    <message>
        <source>Reading camera information</source>
        <translation>正在读取摄像机信息</translation>
    </message>
    <message>
        <source>Wait for the device check to finish, then open the camera again.</source>
        <translation>请等待设备检查完成，然后再次打开摄像机。</translation>
    </message>
    <message>
        <source>Camera login required</source>
        <translation>需要摄像机登录</translation>
    </message>
    <message>
        <source>The camera did not accept the ONVIF login. Use “Set login user” in the camera’s menu, then try again.</source>
        <translation>摄像机不接受 ONVIF 登录。请在摄像机菜单中使用“设置登录用户”，然后重试。</translation>
    </message>
    <message>
        <source>Camera not reachable</source>
        <translation>无法访问摄像机</translation>
    </message>
    <message>
        <source>The last device check did not mark the camera online. Check its power and network connection.</source>
        <translation>上次设备检查未将摄像机标记为在线。请检查其电源和网络连接。</translation>
    </message>
    <message>
        <source>Camera reachable, no stream found</source>
        <translation>摄像机可访问，但未找到码流</translation>
    </message>
    <message>
        <source>The client found no usable ONVIF stream address for this camera or channel. Check that ONVIF video is enabled and allowed for this account.</source>
        <translation>客户端未找到此摄像机或通道可用的 ONVIF 码流地址。请确认已启用 ONVIF 视频且此账户有权访问。</translation>
    </message>
</context>
<context>
    <name>LiveEventCenter</name>
    <message>
        <source>Live event center</source>
        <translation>实时事件中心</translation>
    </message>
    <message>
        <source>Camera events</source>
        <translation>摄像机事件</translation>
    </message>
    <message>
        <source>Connections</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Local history for monitored LAN channels. Automatic retries are grouped into one incident until video returns or monitoring stops.</source>
        <translation>受监控局域网通道的本地历史记录。自动重试会合并为一个事件，直到视频恢复或监控停止。</translation>
    </message>
    <message>
        <source>Camera / channel:</source>
        <translation>摄像机/通道：</translation>
    </message>
    <message>
        <source>Filter by camera or channel</source>
        <translation>按摄像机或通道筛选</translation>
    </message>
    <message>
        <source>Ongoing incidents only</source>
        <translation>仅显示进行中的事件</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 秒</translation>
    </message>
    <message>
        <source>%1 min %2 s</source>
        <translation>%1 分 %2 秒</translation>
    </message>
    <message>
        <source>Ongoing</source>
        <translation>进行中</translation>
    </message>
    <message>
        <source>Video restored</source>
        <translation>视频已恢复</translation>
    </message>
    <message>
        <source>Monitoring stopped</source>
        <translation>监控已停止</translation>
    </message>
    <message>
        <source>Previous session ended</source>
        <translation>上次会话已结束</translation>
    </message>
    <message>
        <source>Unavailable camera or channel %1</source>
        <translation>不可用的摄像机或通道 %1</translation>
    </message>
    <message>
        <source>Started</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <source>Camera / channel</source>
        <translation>摄像机/通道</translation>
    </message>
    <message>
        <source>Choice</source>
        <translation>码流</translation>
    </message>
    <message>
        <source>Last issue</source>
        <translation>最近问题</translation>
    </message>
    <message>
        <source>Outcome</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>持续时间</translation>
    </message>
    <message>
        <source>All cameras</source>
        <translation>全部摄像机</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>主码流</translation>
    </message>
    <message>
        <source>Sub</source>
        <translation>子码流</translation>
    </message>
    <message>
        <source>No ongoing incidents for this selection.</source>
        <translation>当前选择没有进行中的事件。</translation>
    </message>
    <message>
        <source>No incidents for this selection.</source>
        <translation>当前选择没有事件。</translation>
    </message>
    <message>
        <source>Shown: %1 · Ongoing for selection: %2 · Total history: %3</source>
        <translation>显示：%1 · 所选进行中：%2 · 历史总数：%3</translation>
    </message>
</context>
<context>
    <name>LiveGroupEditor</name>
    <message>
        <source>New camera group</source>
        <translation>新建摄像机分组</translation>
    </message>
    <message>
        <source>Group name</source>
        <translation>分组名称</translation>
    </message>
    <message>
        <source>Search LAN cameras or channels…</source>
        <translation>搜索局域网摄像机或通道…</translation>
    </message>
    <message>
        <source>Edit camera group</source>
        <translation>编辑摄像机分组</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1（%2）</translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
    <message>
        <source>Unavailable channel</source>
        <translation>不可用的通道</translation>
    </message>
    <message>
        <source>%1 (unavailable)</source>
        <translation>%1（不可用）</translation>
    </message>
    <message>
        <source>That group name already exists.</source>
        <translation>该分组名称已存在。</translation>
    </message>
    <message>
        <source>Select at least one channel.</source>
        <translation>请至少选择一个通道。</translation>
    </message>
</context>
<context>
    <name>LiveMediaUsage</name>
    <message>
        <source>Live stream usage</source>
        <translation>实时码流用量</translation>
    </message>
    <message>
        <source>LAN streams in Live view, highest received bitrate first. RX shows video and audio payload; FPS shows decoded video frames. P2P, playback and test previews are not listed here, but can contribute to the status bar total.</source>
        <translation>实时预览中的局域网码流，按接收码率从高到低排列。RX 为视频和音频负载；FPS 为解码的视频帧。P2P、回放和测试预览不在此列出，但可能计入状态栏总量。</translation>
    </message>
    <message>
        <source>No LAN streams are open in Live view.</source>
        <translation>实时预览中没有打开的局域网码流。</translation>
    </message>
    <message>
        <source>Camera / channel</source>
        <translation>摄像机/通道</translation>
    </message>
    <message>
        <source>Tile</source>
        <translation>窗格</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>配置</translation>
    </message>
    <message>
        <source>RX (Mb/s)</source>
        <translation>接收 (Mb/s)</translation>
    </message>
    <message>
        <source>FPS (decoded)</source>
        <translation>帧率（解码）</translation>
    </message>
    <message>
        <source>Unnamed LAN source</source>
        <translation>未命名的局域网源</translation>
    </message>
    <message>
        <source>Hidden</source>
        <translation>隐藏</translation>
    </message>
</context>
<context>
    <name>LiveOpenQueue</name>
    <message>
        <source>Not enough live tiles</source>
        <translation>实时画面窗口不足</translation>
    </message>
    <message>
        <source>A live layout can show up to 64 tiles. Open fewer channels at a time.</source>
        <translation>实时布局最多显示 64 个画面。请一次打开更少的通道。</translation>
    </message>
    <message>
        <source>Open more live channels</source>
        <translation>打开更多实时通道</translation>
    </message>
    <message>
        <source>There are not enough free tiles. Switch to a %1-tile layout without closing the current streams?</source>
        <translation>空闲画面不足。是否切换到 %1 画面布局且不关闭当前码流？</translation>
    </message>
</context>
<context>
    <name>LiveOpener</name>
    <message>
        <source>The device is offline or still loading.</source>
        <translation>设备离线或仍在加载。</translation>
    </message>
    <message>
        <source>This device has no available video stream.</source>
        <translation>此设备没有可用的视频码流。</translation>
    </message>
    <message>
        <source>The live view is changing. Wait a moment, then drop the camera again.</source>
        <translation>实时画面正在变化。请稍候，然后再次拖放摄像机。</translation>
    </message>
    <message>
        <source>This tile is recording. Drop the camera onto another tile.</source>
        <translation>此画面正在录像。请将摄像机拖放到其他画面。</translation>
    </message>
    <message>
        <source>Choose a channel</source>
        <translation>选择通道</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>通道 %1</translation>
    </message>
    <message>
        <source>No channels are available yet. Try again after the device loads.</source>
        <translation>暂无可用通道。请在设备加载后重试。</translation>
    </message>
    <message>
        <source>The remote device is offline or still connecting.</source>
        <translation>远程设备离线或仍在连接。</translation>
    </message>
    <message>
        <source>This channel has no available video stream.</source>
        <translation>此通道没有可用的视频码流。</translation>
    </message>
    <message>
        <source>Play stream URL</source>
        <translation>播放码流地址</translation>
    </message>
    <message>
        <source>Camera stream URL (RTSP, RTSPS or HTTP(S) tunnel):</source>
        <translation>摄像机码流地址（RTSP、RTSPS 或 HTTP(S) 隧道）：</translation>
    </message>
    <message>
        <source>Enter a valid camera stream URL without credentials. The player uses the camera login.</source>
        <translation>请输入不含凭据的有效摄像机码流地址。播放器使用摄像机登录信息。</translation>
    </message>
    <message>
        <source>Checking camera information…</source>
        <translation>正在检查摄像机信息…</translation>
    </message>
    <message>
        <source>The video stream rejected the login. Check the username, password and camera permissions.</source>
        <translation>视频流拒绝了登录。请检查用户名、密码和摄像机权限。</translation>
    </message>
    <message>
        <source>The camera rejected the saved login. Check the username and password.</source>
        <translation>摄像机拒绝了已保存的登录信息。请检查用户名和密码。</translation>
    </message>
    <message>
        <source>Enter the camera login to open its video.</source>
        <translation>请输入摄像机登录信息以打开其视频。</translation>
    </message>
    <message>
        <source>Checking camera login…</source>
        <translation>正在检查摄像机登录…</translation>
    </message>
    <message>
        <source>Could not start the camera check. Try again.</source>
        <translation>无法开始检查摄像机，请重试。</translation>
    </message>
    <message>
        <source>The camera rejected the login. Check the username, password and camera permissions.</source>
        <translation>摄像机拒绝了登录。请检查用户名、密码和摄像机权限。</translation>
    </message>
    <message>
        <source>The camera did not respond. Check its network connection and try again.</source>
        <translation>摄像机没有响应。请检查其网络连接后重试。</translation>
    </message>
    <message>
        <source>Could not read camera information. Check the ONVIF address and try again.</source>
        <translation>无法读取摄像机信息。请检查 ONVIF 地址后重试。</translation>
    </message>
    <message>
        <source>Could not read camera information. Check the camera&apos;s ONVIF address.</source>
        <translation>无法读取摄像机信息。请检查摄像机的 ONVIF 地址。</translation>
    </message>
    <message>
        <source>Live channels</source>
        <translation>实时通道</translation>
    </message>
    <message>
        <source>All channels are already open.</source>
        <translation>所有通道均已打开。</translation>
    </message>
    <message>
        <source>No additional channels are currently available.</source>
        <translation>当前没有其他可用通道。</translation>
    </message>
    <message>
        <source>Refreshing live tiles. Use Stop all to cancel.</source>
        <translation>正在刷新实时画面。使用“全部停止”可取消。</translation>
    </message>
    <message>
        <source>Refresh the live tiles and reopen available cameras in order.</source>
        <translation>刷新实时画面并按顺序重新打开可用的摄像机。</translation>
    </message>
</context>
<context>
    <name>LiveRecordingControls</name>
    <message>
        <source>Delete local recordings</source>
        <translation>删除本地录像</translation>
    </message>
    <message>
        <source>Local recording cleanup is already in progress.</source>
        <translation>本地录像清理已在进行中。</translation>
    </message>
    <message>
        <source>Close Local Playback before deleting recordings.</source>
        <translation>删除录像前请先关闭本地回放。</translation>
    </message>
    <message>
        <source>No finished Vextora recordings found in the current or default recording folders.</source>
        <translation>在当前或默认录像文件夹中未找到已完成的 Vextora 录像。</translation>
    </message>
    <message>
        <source>Permanently delete %1 finished Vextora recording(s), totaling %2?

Only recordings found in the folders below are affected. Active recordings, exported clips and unrelated files are not removed. This cannot be undone.

%3</source>
        <translation>永久删除 %1 个已完成的 Vextora 录像，共 %2？

仅影响下列文件夹中找到的录像。正在进行的录像、导出的片段和无关文件不会被删除。此操作无法撤销。

%3</translation>
    </message>
    <message>
        <source>Delete permanently</source>
        <translation>永久删除</translation>
    </message>
    <message>
        <source>Deleted %1 recording(s).</source>
        <translation>已删除 %1 个录像。</translation>
    </message>
    <message>
        <source>Skipped %1 recording(s) that changed, were already removed or could not be deleted.</source>
        <translation>已跳过 %1 个已更改、已被删除或无法删除的录像。</translation>
    </message>
    <message>
        <source>Could not remove %1 associated index file(s).</source>
        <translation>无法删除 %1 个相关的索引文件。</translation>
    </message>
    <message>
        <source>Recordings</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Manage local recordings and view the recording folder and free disk space.</source>
        <translation>管理本地录像，查看录像文件夹和剩余磁盘空间。</translation>
    </message>
    <message>
        <source>Record all</source>
        <translation>全部录像</translation>
    </message>
    <message>
        <source>Start local recording on every ready LAN stream in the current layout. Streams without live video are skipped.</source>
        <translation>对当前布局中每个就绪的局域网视频流开始本地录像。没有实时视频的流将被跳过。</translation>
    </message>
    <message>
        <source>Stop REC</source>
        <translation>停止录像</translation>
    </message>
    <message>
        <source>Stop all local recordings</source>
        <translation>停止所有本地录像</translation>
    </message>
    <message>
        <source>Stop all local recordings, including hidden tiles, and turn off automatic recording. Live video will stay open.</source>
        <translation>停止所有本地录像（包括隐藏的窗格）并关闭自动录像。实时视频保持打开。</translation>
    </message>
    <message>
        <source>Auto REC</source>
        <translation>自动录像</translation>
    </message>
    <message>
        <source>For this session, automatically record ready LAN streams in the current layout. Unchecking prevents new automatic starts; use Stop REC to stop existing recordings. A stream stopped manually stays stopped until you start it, reassign its tile, or re-enable Auto REC.</source>
        <translation>在本次会话中自动录制当前布局中就绪的局域网视频流。取消勾选将阻止新的自动录像；请使用“停止录像”停止已有录像。手动停止的视频流会保持停止，直到您手动启动、重新分配其窗格或重新启用自动录像。</translation>
    </message>
    <message>
        <source>REC on motion</source>
        <translation>移动侦测录像</translation>
    </message>
    <message>
        <source>For this session, record only on motion for ONVIF channels open in the live layout. This replaces Auto REC without stopping manual recordings. See Recordings for each channel&apos;s status.</source>
        <translation>在本次会话中，仅在检测到移动时录制实时布局中打开的 ONVIF 通道。此选项将替代自动录像，但不会停止手动录像。各通道状态请见“录像”。</translation>
    </message>
    <message>
        <source>REC</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Local recording controls</source>
        <translation>本地录像控制</translation>
    </message>
    <message>
        <source>Recordings…</source>
        <translation>录像…</translation>
    </message>
    <message>
        <source>Stop all recordings</source>
        <translation>停止全部录像</translation>
    </message>
    <message>
        <source>Local recording storage</source>
        <translation>本地录像存储</translation>
    </message>
    <message>
        <source>Enable automatic cleanup for local recordings (recommended)?

At %1% disk usage, Vextora can permanently delete its oldest finished recordings from its managed archive. Active recordings, exported clips and other files are not removed.

You can change this anytime in Recordings.</source>
        <translation>是否为本地录像启用自动清理（推荐）？

磁盘使用率达到 %1% 时，Vextora 可永久删除其托管存档中最早的已完成录像。正在进行的录像、导出的片段和其他文件不会被删除。

您可以随时在“录像”中更改此设置。</translation>
    </message>
    <message>
        <source>Enable FIFO</source>
        <translation>启用 FIFO</translation>
    </message>
    <message>
        <source>Keep off</source>
        <translation>保持关闭</translation>
    </message>
    <message>
        <source>Could not save the cleanup preference. You can set it later in Recordings.</source>
        <translation>无法保存清理偏好设置。您可以稍后在“录像”中设置。</translation>
    </message>
    <message>
        <source>Recording volume unavailable. Check the folder in System settings.</source>
        <translation>录像存储卷不可用。请在系统设置中检查文件夹。</translation>
    </message>
    <message>
        <source>FIFO is freeing disk space.</source>
        <translation>FIFO 正在释放磁盘空间。</translation>
    </message>
    <message>
        <source>Disk limit reached. No finished managed recordings can be removed.</source>
        <translation>已达到磁盘上限。没有可删除的已完成托管录像。</translation>
    </message>
    <message>
        <source>Record on motion</source>
        <translation>移动侦测录像</translation>
    </message>
    <message>
        <source>Turn off Auto REC first.</source>
        <translation>请先关闭“自动录像”。</translation>
    </message>
    <message>
        <source>Motion recording off for this channel</source>
        <translation>此通道已关闭移动侦测录像</translation>
    </message>
    <message>
        <source>ONVIF device is not available</source>
        <translation>ONVIF 设备不可用</translation>
    </message>
    <message>
        <source>Event subscription failed — try Event poll</source>
        <translation>事件订阅失败 — 请尝试事件轮询</translation>
    </message>
    <message>
        <source>Waiting for event subscription</source>
        <translation>正在等待事件订阅</translation>
    </message>
    <message>
        <source>Waiting for camera details</source>
        <translation>正在等待摄像机信息</translation>
    </message>
    <message>
        <source>ONVIF events not available</source>
        <translation>ONVIF 事件不可用</translation>
    </message>
</context>
<context>
    <name>LiveVideoSecurity</name>
    <message>
        <source>Not confirmed</source>
        <translation>未确认</translation>
    </message>
    <message>
        <source>Not negotiated</source>
        <translation>未协商</translation>
    </message>
    <message>
        <source>Video protection cannot be confirmed until the stream connection is established.</source>
        <translation>视频流连接建立之前，无法确认视频保护状态。</translation>
    </message>
    <message>
        <source>RTSP</source>
        <translation>RTSP</translation>
    </message>
    <message>
        <source>RTSPS</source>
        <translation>RTSPS</translation>
    </message>
    <message>
        <source>RTSP over HTTP</source>
        <translation>基于 HTTP 的 RTSP</translation>
    </message>
    <message>
        <source>RTSP over HTTPS</source>
        <translation>基于 HTTPS 的 RTSP</translation>
    </message>
    <message>
        <source>RTSP over WebSocket</source>
        <translation>基于 WebSocket 的 RTSP</translation>
    </message>
    <message>
        <source>RTSP over secure WebSocket</source>
        <translation>基于安全 WebSocket 的 RTSP</translation>
    </message>
    <message>
        <source>%1/UDP</source>
        <translation>%1/UDP</translation>
    </message>
    <message>
        <source>%1/TCP</source>
        <translation>%1/TCP</translation>
    </message>
    <message>
        <source>Video encrypted · %1</source>
        <translation>视频已加密 · %1</translation>
    </message>
    <message>
        <source>SRTP</source>
        <translation>SRTP</translation>
    </message>
    <message>
        <source>HTTPS</source>
        <translation>HTTPS</translation>
    </message>
    <message>
        <source>WSS</source>
        <translation>WSS</translation>
    </message>
    <message>
        <source>The video is encrypted in transit.</source>
        <translation>视频在传输过程中已加密。</translation>
    </message>
    <message>
        <source>Video not encrypted</source>
        <translation>视频未加密</translation>
    </message>
    <message>
        <source>RTP</source>
        <translation>RTP</translation>
    </message>
    <message>
        <source>TLS protects the control connection only. The video itself is not protected by this connection.</source>
        <translation>TLS 仅保护控制连接，视频本身不受此连接保护。</translation>
    </message>
    <message>
        <source>This video connection does not provide confirmed encryption.</source>
        <translation>此视频连接未提供经确认的加密。</translation>
    </message>
    <message>
        <source>WebRTC DataChannel</source>
        <translation>WebRTC 数据通道</translation>
    </message>
    <message>
        <source>P2P video over DTLS</source>
        <translation>基于 DTLS 的 P2P 视频</translation>
    </message>
    <message>
        <source>Video encrypted · DTLS</source>
        <translation>视频已加密 · DTLS</translation>
    </message>
    <message>
        <source>P2P</source>
        <translation>P2P</translation>
    </message>
    <message>
        <source>DTLS encrypts the link between the WebRTC peers.</source>
        <translation>DTLS 对 WebRTC 对端之间的链路进行加密。</translation>
    </message>
    <message>
        <source>Waiting for P2P video</source>
        <translation>正在等待 P2P 视频</translation>
    </message>
    <message>
        <source>The protection indicator appears after video is decoded from the WebRTC channel.</source>
        <translation>从 WebRTC 通道解码出视频后，将显示保护状态指示。</translation>
    </message>
</context>
<context>
    <name>LiveWorkspacePanel</name>
    <message>
        <source>Details…</source>
        <translation>详细信息…</translation>
    </message>
    <message>
        <source>Retry available channels</source>
        <translation>重试可用通道</translation>
    </message>
    <message>
        <source>Live workspace sections</source>
        <translation>实时工作区分区</translation>
    </message>
    <message>
        <source>Cameras</source>
        <translation>摄像机</translation>
    </message>
    <message>
        <source>Views</source>
        <translation>视图</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>分组</translation>
    </message>
    <message>
        <source>Search cameras, channels or locations…</source>
        <translation>搜索摄像机、通道或位置…</translation>
    </message>
    <message>
        <source>Group by location</source>
        <translation>按位置分组</translation>
    </message>
    <message>
        <source>Use / between levels, for example Building A / Floor 2. Click a folder arrow to expand or collapse it.</source>
        <translation>各层级之间用 / 分隔，例如 A 栋 / 2 层。点击文件夹箭头可展开或折叠。</translation>
    </message>
    <message>
        <source>Vextora</source>
        <translation>Vextora</translation>
    </message>
    <message>
        <source>Show only devices that identify as Vextora. This does not change playback or recording.</source>
        <translation>仅显示标识为 Vextora 的设备。这不会改变播放或录像。</translation>
    </message>
    <message>
        <source>IPv6</source>
        <translation>IPv6</translation>
    </message>
    <message>
        <source>Show only IPv6 cameras</source>
        <translation>仅显示 IPv6 摄像机</translation>
    </message>
    <message>
        <source>Show LAN cameras with an IPv6 address. This filter does not change the playback address.</source>
        <translation>显示具有 IPv6 地址的局域网摄像机。此筛选不会改变播放地址。</translation>
    </message>
    <message>
        <source>On startup:</source>
        <translation>启动时：</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Save view…</source>
        <translation>保存视图…</translation>
    </message>
    <message>
        <source>Cameras and devices</source>
        <translation>摄像机和设备</translation>
    </message>
    <message>
        <source>Saved views</source>
        <translation>已保存视图</translation>
    </message>
    <message>
        <source>Camera groups</source>
        <translation>摄像机分组</translation>
    </message>
    <message>
        <source>New group…</source>
        <translation>新建分组…</translation>
    </message>
    <message>
        <source>Filter by name…</source>
        <translation>按名称筛选…</translation>
    </message>
    <message>
        <source>Do not open a view</source>
        <translation>不打开视图</translation>
    </message>
    <message numerus="yes">
        <source>%n channel(s)</source>
        <translation>
            <numerusform>%n 个通道</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n tile(s)</source>
        <translation>
            <numerusform>%n 个画面</numerusform>
        </translation>
    </message>
    <message>
        <source>Opens on startup</source>
        <translation>启动时打开</translation>
    </message>
    <message>
        <source>Opens on startup · %1</source>
        <translation>启动时打开 · %1</translation>
    </message>
    <message>
        <source>Double-click to open. Right-click to manage.</source>
        <translation>双击打开，右键管理。</translation>
    </message>
    <message>
        <source>No items match your search.</source>
        <translation>没有与搜索匹配的项目。</translation>
    </message>
    <message>
        <source>Create a group to open related channels together.</source>
        <translation>创建分组以便同时打开相关通道。</translation>
    </message>
    <message>
        <source>Arrange LAN channels in the live grid, then save the view here.</source>
        <translation>先在实时画面中排列局域网通道，然后在此保存视图。</translation>
    </message>
    <message>
        <source>Rename…</source>
        <translation>重命名…</translation>
    </message>
    <message>
        <source>Edit channels…</source>
        <translation>编辑通道…</translation>
    </message>
    <message>
        <source>Update from live grid…</source>
        <translation>从实时画面更新…</translation>
    </message>
    <message>
        <source>Save as…</source>
        <translation>另存为…</translation>
    </message>
    <message>
        <source>Remove…</source>
        <translation>移除…</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>重命名</translation>
    </message>
    <message>
        <source>Remove saved item</source>
        <translation>移除已保存项目</translation>
    </message>
    <message>
        <source>Remove “%1” from this list? Cameras and recordings will not be deleted.</source>
        <translation>从列表中移除“%1”？摄像机和录像不会被删除。</translation>
    </message>
    <message>
        <source>Name:</source>
        <translation>名称：</translation>
    </message>
    <message>
        <source>That name already exists.</source>
        <translation>该名称已存在。</translation>
    </message>
    <message>
        <source>Live workspace</source>
        <translation>实时工作区</translation>
    </message>
    <message>
        <source>Could not save the workspace settings.</source>
        <translation>无法保存工作区设置。</translation>
    </message>
    <message>
        <source>Rename device</source>
        <translation>重命名设备</translation>
    </message>
    <message>
        <source>Rename channel</source>
        <translation>重命名通道</translation>
    </message>
    <message>
        <source>Name (leave blank to restore the default):</source>
        <translation>名称（留空则恢复默认）：</translation>
    </message>
    <message>
        <source>Could not save the name.</source>
        <translation>无法保存名称。</translation>
    </message>
    <message>
        <source>Location (use / for levels, leave blank to remove):</source>
        <translation>位置（用 / 分隔层级，留空则移除）：</translation>
    </message>
    <message>
        <source>Location (use / for levels, leave blank to inherit from the device):</source>
        <translation>位置（用 / 分隔层级，留空则沿用设备的位置）：</translation>
    </message>
    <message>
        <source>Set location</source>
        <translation>设置位置</translation>
    </message>
    <message>
        <source>Could not save the location.</source>
        <translation>无法保存位置。</translation>
    </message>
    <message>
        <source>Saved channel</source>
        <translation>已保存的通道</translation>
    </message>
    <message>
        <source>Tile %1 — %2: %3</source>
        <translation>画面 %1 — %2：%3</translation>
    </message>
    <message>
        <source>Save view</source>
        <translation>保存视图</translation>
    </message>
    <message>
        <source>Open at least one LAN camera or channel from the camera list first.</source>
        <translation>请先从摄像机列表打开至少一个局域网摄像机或通道。</translation>
    </message>
    <message numerus="yes">
        <source>%n active stream(s) cannot be included in this LAN view. Save without them?</source>
        <translation>
            <numerusform>有 %n 路活动视频流无法包含在此局域网视图中。是否不含这些视频流继续保存？</numerusform>
        </translation>
    </message>
    <message>
        <source>Replace the saved layout with the current live grid?</source>
        <translation>用当前实时画面替换已保存的布局？</translation>
    </message>
    <message>
        <source>Save view as</source>
        <translation>视图另存为</translation>
    </message>
    <message>
        <source>The saved layout is invalid.</source>
        <translation>已保存的布局无效。</translation>
    </message>
    <message>
        <source>%1 copy</source>
        <translation>%1 副本</translation>
    </message>
    <message>
        <source>Open view</source>
        <translation>打开视图</translation>
    </message>
    <message>
        <source>Close the active P2P streams before replacing the live layout. They have not been changed.</source>
        <translation>替换实时布局前请先关闭正在播放的 P2P 视频流。这些视频流未被更改。</translation>
    </message>
    <message>
        <source>No channels in this view are currently available. The live grid was not changed.</source>
        <translation>此视图中的通道当前均不可用。实时画面未被更改。</translation>
    </message>
    <message>
        <source>Open group</source>
        <translation>打开分组</translation>
    </message>
    <message>
        <source>No additional channels in this group are available.</source>
        <translation>此分组中没有其他可用通道。</translation>
    </message>
    <message numerus="yes">
        <source>Saved view · %n channel(s) not opened</source>
        <translation>
            <numerusform>已保存视图 · %n 个通道未打开</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source> · %n ready to retry</source>
        <translation>
            <numerusform> · %n 个可重试</numerusform>
        </translation>
    </message>
    <message>
        <source>Ready to retry</source>
        <translation>可重试</translation>
    </message>
    <message>
        <source>Saved view channels</source>
        <translation>已保存视图的通道</translation>
    </message>
    <message>
        <source>These channels were not opened in the saved view.</source>
        <translation>已保存视图中的这些通道未被打开。</translation>
    </message>
</context>
<context>
    <name>LocalArchivePlayback</name>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>−10 s</source>
        <translation>−10 秒</translation>
    </message>
    <message>
        <source>+10 s</source>
        <translation>+10 秒</translation>
    </message>
    <message>
        <source>Position in current recording</source>
        <translation>当前录像中的位置</translation>
    </message>
    <message>
        <source>Playback speed</source>
        <translation>播放速度</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>静音</translation>
    </message>
    <message>
        <source>Mute only the recording preview</source>
        <translation>仅将录像预览静音</translation>
    </message>
    <message>
        <source>Open in system player</source>
        <translation>在系统播放器中打开</translation>
    </message>
    <message>
        <source>No audio output device</source>
        <translation>无音频输出设备</translation>
    </message>
    <message>
        <source>Unmute</source>
        <translation>取消静音</translation>
    </message>
    <message>
        <source>No recorded video after this time.</source>
        <translation>此时间之后没有录像。</translation>
    </message>
    <message>
        <source>Opening local recording…</source>
        <translation>正在打开本地录像…</translation>
    </message>
    <message>
        <source>Nearest playable start · %1</source>
        <translation>最近的可播放起点 · %1</translation>
    </message>
    <message>
        <source>Gap skipped · %1</source>
        <translation>已跳过间隔 · %1</translation>
    </message>
    <message>
        <source>Playback position: %1</source>
        <translation>播放位置：%1</translation>
    </message>
    <message>
        <source>End of recordings for this camera and date.</source>
        <translation>此摄像机在该日期的录像已结束。</translation>
    </message>
    <message>
        <source>Opening the recording from the beginning…</source>
        <translation>正在从头打开录像…</translation>
    </message>
    <message>
        <source>The recording file is unavailable. Check the recording drive and click Refresh.</source>
        <translation>录像文件不可用。请检查录像磁盘并点击刷新。</translation>
    </message>
    <message>
        <source>The player could not access the recording. Check the file permissions.</source>
        <translation>播放器无法访问该录像。请检查文件权限。</translation>
    </message>
    <message>
        <source>The in-app player could not play this recording. Retry or open it in your system player.</source>
        <translation>内置播放器无法播放此录像。请重试或在系统播放器中打开。</translation>
    </message>
    <message>
        <source>Ⅱ  Pause</source>
        <translation>Ⅱ  暂停</translation>
    </message>
    <message>
        <source>↻  Retry</source>
        <translation>↻  重试</translation>
    </message>
    <message>
        <source>▶  Play</source>
        <translation>▶  播放</translation>
    </message>
    <message>
        <source>No finished recordings for this camera and date.</source>
        <translation>此摄像机在该日期没有已完成的录像。</translation>
    </message>
    <message>
        <source>Playback unavailable.</source>
        <translation>无法播放。</translation>
    </message>
    <message>
        <source>Or click a purple section or a recording in the list.</source>
        <translation>或点击紫色区段或列表中的录像。</translation>
    </message>
    <message>
        <source>The system could not open the recording. Check that a video player is installed.</source>
        <translation>系统无法打开该录像。请确认已安装视频播放器。</translation>
    </message>
</context>
<context>
    <name>LocalArchivePreview</name>
    <message>
        <source>▶  Play recording</source>
        <translation>▶  播放录像</translation>
    </message>
    <message>
        <source>↻  Retry playback</source>
        <translation>↻  重试播放</translation>
    </message>
</context>
<context>
    <name>LocalArchiveRuler</name>
    <message>
        <source>No recording at %1. Click a purple section or a recording in the list.</source>
        <translation>%1 无录像。请点击紫色区段或列表中的录像。</translation>
    </message>
</context>
<context>
    <name>LocalArchiveTimeline</name>
    <message>
        <source>Local Playback</source>
        <translation>本地回放</translation>
    </message>
    <message>
        <source>Click a purple section or a recording in the list to play it. Drag on the timeline to select a clip for export.</source>
        <translation>点击紫色区段或列表中的录像进行播放。在时间轴上拖动以选择要导出的片段。</translation>
    </message>
    <message>
        <source>Date:</source>
        <translation>日期：</translation>
    </message>
    <message>
        <source>Recording date</source>
        <translation>录像日期</translation>
    </message>
    <message>
        <source>Camera / channel:</source>
        <translation>摄像机 / 通道：</translation>
    </message>
    <message>
        <source>Recorded camera or channel</source>
        <translation>已录像的摄像机或通道</translation>
    </message>
    <message>
        <source>Timeline zoom</source>
        <translation>时间轴缩放</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Recorded video and selected export range</source>
        <translation>已录视频和所选导出范围</translation>
    </message>
    <message>
        <source>Finished recordings. Click a row to play it.</source>
        <translation>已完成的录像。点击一行进行播放。</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>End</source>
        <translation>结束</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>From:</source>
        <translation>从：</translation>
    </message>
    <message>
        <source>To:</source>
        <translation>到：</translation>
    </message>
    <message>
        <source>Mark in</source>
        <translation>标记入点</translation>
    </message>
    <message>
        <source>Use the playback position as the export start</source>
        <translation>将播放位置用作导出起点</translation>
    </message>
    <message>
        <source>Mark out</source>
        <translation>标记出点</translation>
    </message>
    <message>
        <source>Use the playback position as the export end</source>
        <translation>将播放位置用作导出终点</translation>
    </message>
    <message>
        <source>Cancel export</source>
        <translation>取消导出</translation>
    </message>
    <message>
        <source>Export clip…</source>
        <translation>导出片段…</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Day</source>
        <translation>全天</translation>
    </message>
    <message>
        <source>1 hour</source>
        <translation>1 小时</translation>
    </message>
    <message>
        <source>10 minutes</source>
        <translation>10 分钟</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 分钟</translation>
    </message>
    <message>
        <source>Cancelling export…</source>
        <translation>正在取消导出…</translation>
    </message>
    <message>
        <source>Reading local recordings…</source>
        <translation>正在读取本地录像…</translation>
    </message>
    <message>
        <source>Camera %1</source>
        <translation>摄像机 %1</translation>
    </message>
    <message>
        <source>Selected camera has no recordings on this date</source>
        <translation>所选摄像机在该日期没有录像</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>有</translation>
    </message>
    <message>
        <source>No audio</source>
        <translation>无音频</translation>
    </message>
    <message>
        <source>No indexed finished recordings on this date.</source>
        <translation>该日期没有已编入索引的已完成录像。</translation>
    </message>
    <message>
        <source>No recordings for this camera or channel on this date.</source>
        <translation>此摄像机或通道在该日期没有录像。</translation>
    </message>
    <message>
        <source>Select a covered range (up to six hours). An export cannot bridge a gap in recording.</source>
        <translation>请选择有录像覆盖的范围（最长六小时）。导出无法跨越录像间隔。</translation>
    </message>
    <message>
        <source>Selection: %1 segment(s). The clip may begin at an earlier keyframe and includes recorded audio where available.</source>
        <translation>已选择：%1 个分段。片段可能从更早的关键帧开始，并包含已录制的音频（如有）。</translation>
    </message>
    <message>
        <source>Export local clip</source>
        <translation>导出本地片段</translation>
    </message>
    <message>
        <source>Matroska video (*.mkv)</source>
        <translation>Matroska 视频 (*.mkv)</translation>
    </message>
    <message>
        <source>Choose a new name. An existing file will not be overwritten.</source>
        <translation>请选择新名称。不会覆盖已有文件。</translation>
    </message>
    <message>
        <source>Exporting clip…</source>
        <translation>正在导出片段…</translation>
    </message>
    <message>
        <source>Exporting clip… %1 %</source>
        <translation>正在导出片段… %1 %</translation>
    </message>
</context>
<context>
    <name>LocalClipExport</name>
    <message>
        <source>Clip saved. Actual start: %1 · %2.</source>
        <translation>片段已保存。实际起点：%1 · %2。</translation>
    </message>
    <message>
        <source>audio included</source>
        <translation>含音频</translation>
    </message>
    <message>
        <source>no recorded audio in the clip</source>
        <translation>片段中没有已录制的音频</translation>
    </message>
    <message>
        <source>Export cancelled. No clip was saved.</source>
        <translation>导出已取消。未保存任何片段。</translation>
    </message>
    <message>
        <source>Select a recorded range without gaps.</source>
        <translation>请选择没有录像间隔的范围。</translation>
    </message>
    <message>
        <source>A source recording is unreadable or no longer available. Refresh and try again.</source>
        <translation>源录像无法读取或已不存在。请刷新后重试。</translation>
    </message>
    <message>
        <source>The stream format changes in this interval. Export the parts separately.</source>
        <translation>该时间段内码流格式发生变化。请分段分别导出。</translation>
    </message>
    <message>
        <source>No usable keyframe near the cut. Adjust the range or export each segment separately.</source>
        <translation>剪切点附近没有可用的关键帧。请调整范围，或逐个分段导出。</translation>
    </message>
    <message>
        <source>Cannot save the clip. Choose a writable folder and an unused file name.</source>
        <translation>无法保存片段。请选择可写入的文件夹和未使用的文件名。</translation>
    </message>
    <message>
        <source>Could not write the clip. Check free space and try exporting one segment.</source>
        <translation>无法写入片段。请检查可用空间，并尝试只导出一个分段。</translation>
    </message>
</context>
<context>
    <name>LocalRecordingsDialog</name>
    <message>
        <source>Local recordings</source>
        <translation>本地录像</translation>
    </message>
    <message>
        <source>Record the Main or Sub stream already open in Live view. Files are saved on this PC, not on the camera or NVR. Recording stops if the stream is closed. An open stream can resume recording after reconnecting.</source>
        <translation>录制实时预览中已打开的主码流或子码流。文件保存在本机，而不是摄像机或 NVR 上。码流关闭时录像停止。已打开的码流在重新连接后可以继续录像。</translation>
    </message>
    <message>
        <source>Checking recording volume…</source>
        <translation>正在检查录像磁盘…</translation>
    </message>
    <message>
        <source>Recording volume usage</source>
        <translation>录像磁盘使用情况</translation>
    </message>
    <message>
        <source>FIFO — remove oldest finished recordings</source>
        <translation>FIFO — 删除最早的已完成录像</translation>
    </message>
    <message>
        <source>Maximum disk usage:</source>
        <translation>最大磁盘使用率：</translation>
    </message>
    <message>
        <source> %</source>
        <translation> %</translation>
    </message>
    <message>
        <source>Apply storage settings</source>
        <translation>应用存储设置</translation>
    </message>
    <message>
        <source>Start selected</source>
        <translation>开始所选</translation>
    </message>
    <message>
        <source>Record all</source>
        <translation>全部录像</translation>
    </message>
    <message>
        <source>Stop all recordings</source>
        <translation>停止全部录像</translation>
    </message>
    <message>
        <source>Camera / channel</source>
        <translation>摄像机 / 通道</translation>
    </message>
    <message>
        <source>Profile</source>
        <translation>配置文件</translation>
    </message>
    <message>
        <source>Recording status</source>
        <translation>录像状态</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <source>Recording timeline…</source>
        <translation>录像时间轴…</translation>
    </message>
    <message>
        <source>Refresh disk space</source>
        <translation>刷新磁盘空间</translation>
    </message>
    <message>
        <source>Delete local recordings…</source>
        <translation>删除本地录像…</translation>
    </message>
    <message>
        <source>Permanently delete finished Vextora recordings after confirmation. Active recordings and exports are not removed.</source>
        <translation>确认后永久删除已完成的 Vextora 录像。正在进行的录像和导出的片段不会被删除。</translation>
    </message>
    <message>
        <source>Disk usage is unavailable. Check the recording folder in System settings.</source>
        <translation>无法获取磁盘使用情况。请在系统设置中检查录像文件夹。</translation>
    </message>
    <message>
        <source>Disk used: %1% · Free: %2 of %3</source>
        <translation>磁盘已用：%1% · 可用：%2 / %3</translation>
    </message>
    <message>
        <source> · Read-only volume</source>
        <translation> · 只读磁盘</translation>
    </message>
    <message>
        <source> · FIFO threshold reached</source>
        <translation> · 已达到 FIFO 阈值</translation>
    </message>
    <message>
        <source> · %1 available before FIFO</source>
        <translation> · FIFO 触发前还有 %1 可用</translation>
    </message>
    <message>
        <source> · Configured folder unavailable; showing the default recording volume</source>
        <translation> · 所配置的文件夹不可用；显示默认录像磁盘</translation>
    </message>
    <message>
        <source>Recording folder is not available.</source>
        <translation>录像文件夹不可用。</translation>
    </message>
    <message>
        <source>Folder: %1</source>
        <translation>文件夹：%1</translation>
    </message>
    <message>
        <source>Tile %1</source>
        <translation>窗格 %1</translation>
    </message>
    <message>
        <source>Hidden tile</source>
        <translation>隐藏的窗格</translation>
    </message>
    <message>
        <source>Queued</source>
        <translation>排队中</translation>
    </message>
    <message>
        <source>Waiting for motion setup</source>
        <translation>等待移动侦测设置</translation>
    </message>
    <message>
        <source>Motion recording requires an ONVIF channel</source>
        <translation>移动侦测录像需要 ONVIF 通道</translation>
    </message>
    <message>
        <source>Open a LAN camera in Live view to record it.</source>
        <translation>请在实时预览中打开局域网摄像机以进行录像。</translation>
    </message>
    <message>
        <source>Recording: %1 · Queued: %2</source>
        <translation>录像中：%1 · 排队：%2</translation>
    </message>
    <message>
        <source>FIFO applies only to new recordings in the managed archive; it uses overall volume usage.</source>
        <translation>FIFO 仅作用于托管存档中的新录像；它依据整个磁盘的使用率。</translation>
    </message>
    <message>
        <source>FIFO is off. Existing files are not removed automatically.</source>
        <translation>FIFO 已关闭。现有文件不会被自动删除。</translation>
    </message>
    <message>
        <source>Stop selected</source>
        <translation>停止所选</translation>
    </message>
    <message>
        <source>Could not open the recording folder.</source>
        <translation>无法打开录像文件夹。</translation>
    </message>
    <message>
        <source>Enable FIFO cleanup</source>
        <translation>启用 FIFO 清理</translation>
    </message>
    <message>
        <source>When the disk reaches the limit, Vextora permanently removes its oldest finished files from Vextora-Live-Archive. Files outside that folder, ongoing recordings and older unmanaged recordings are not removed. Continue?</source>
        <translation>当磁盘达到上限时，Vextora 会从 Vextora-Live-Archive 中永久删除最早的已完成文件。该文件夹以外的文件、正在进行的录像以及较早的非托管录像不会被删除。是否继续？</translation>
    </message>
</context>
<context>
    <name>MDPopupWindow</name>
    <message>
        <source>Motion detection popup window</source>
        <translation>移动侦测弹出窗口</translation>
    </message>
    <message numerus="yes">
        <source>Motion detected: %1 and %n more</source>
        <translation>
            <numerusform>检测到移动：%1 及另外 %n 个通道</numerusform>
        </translation>
    </message>
    <message>
        <source>Motion detected: %1</source>
        <translation>检测到移动：%1</translation>
    </message>
</context>
<context>
    <name>MediaInfo</name>
    <message>
        <source>Media Information</source>
        <translation>媒体信息</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation>编码</translation>
    </message>
    <message>
        <source>Resolution</source>
        <translation>分辨率</translation>
    </message>
    <message>
        <source>Frame rate </source>
        <translation>帧率 </translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>Sample rate</source>
        <translation>采样率</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>声道</translation>
    </message>
    <message>
        <source>  Url :  </source>
        <translation>  地址：  </translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Refresh stream</source>
        <translation>刷新码流</translation>
    </message>
    <message>
        <source>Unknow</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>单声道</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>立体声</translation>
    </message>
    <message>
        <source>Stop recording before refreshing this stream.</source>
        <translation>请先停止录像再刷新此码流。</translation>
    </message>
    <message>
        <source>Reconnect this stream and read its current video and audio information.</source>
        <translation>重新连接此码流并读取当前的视频和音频信息。</translation>
    </message>
</context>
<context>
    <name>ModelPackageChoice</name>
    <message>
        <source>Face-masked snapshot</source>
        <translation>人脸遮挡抓图</translation>
    </message>
    <message>
        <source>AI Analytics</source>
        <translation>AI 分析</translation>
    </message>
    <message>
        <source>A face model package is a folder holding model.json beside its graph files (.param and .bin), made for face redaction (purpose &quot;face-redaction&quot;) with one class. The README, section &quot;Face-masked snapshots&quot;, describes its layout.</source>
        <translation>人脸模型包是一个文件夹，其中 model.json 与其结构图文件（.param 和 .bin）放在一起，用于人脸遮挡（purpose 为 &quot;face-redaction&quot;），只有一个类别。README 的 &quot;Face-masked snapshots&quot; 一节说明了其结构。</translation>
    </message>
    <message>
        <source>A counting model package is a folder holding model.json beside its graph files (.param and .bin), in the format &quot;yolox-raw-ncnn&quot;. The README, section &quot;Model packages&quot;, describes its layout.</source>
        <translation>计数模型包是一个文件夹，其中 model.json 与其结构图文件（.param 和 .bin）放在一起，格式为 &quot;yolox-raw-ncnn&quot;。README 的 &quot;Model packages&quot; 一节说明了其结构。</translation>
    </message>
    <message>
        <source>A face-masked snapshot needs a face detection model package. None ships with Vextora Client: you provide it.</source>
        <translation>人脸遮挡抓图需要一个人脸检测模型包。Vextora Client 不附带任何模型包，需由您自行提供。</translation>
    </message>
    <message>
        <source>AI counting needs a detection model package. None ships with Vextora Client: you provide it.</source>
        <translation>AI 计数需要一个检测模型包。Vextora Client 不附带任何模型包，需由您自行提供。</translation>
    </message>
    <message>
        <source>Next, choose that package&apos;s model.json.</source>
        <translation>接下来，请选择该模型包中的 model.json。</translation>
    </message>
    <message>
        <source>The chosen file is not the model.json of a model package, or the graph files it names are not beside it.</source>
        <translation>所选文件不是模型包的 model.json，或其指定的结构图文件不在同一文件夹中。</translation>
    </message>
    <message>
        <source>The chosen package is not a face model: it names no purpose, and a face model&apos;s is &quot;face-redaction&quot;.</source>
        <translation>所选模型包不是人脸模型：它未指定用途，而人脸模型的用途是 &quot;face-redaction&quot;。</translation>
    </message>
    <message>
        <source>The chosen package is not a face model: its purpose is &quot;%1&quot;, not &quot;face-redaction&quot;.</source>
        <translation>所选模型包不是人脸模型：其用途是 &quot;%1&quot;，而不是 &quot;face-redaction&quot;。</translation>
    </message>
    <message>
        <source>The chosen package detects %1 classes; a face model detects one.</source>
        <translation>所选模型包检测 %1 个类别；人脸模型只检测一个类别。</translation>
    </message>
    <message>
        <source>The chosen package names a person class; a face model has none.</source>
        <translation>所选模型包指定了人员类别；人脸模型没有人员类别。</translation>
    </message>
    <message>
        <source>The model could not be selected. Extract the model package, then select model.json beside its .param and .bin files.</source>
        <translation>无法选择该模型。请先解压模型包，然后选择与 .param 和 .bin 文件放在一起的 model.json。</translation>
    </message>
</context>
<context>
    <name>MotionEventReceiver</name>
    <message>
        <source>Could not start the camera&apos;s event subscription. If this camera supports Event poll, you can start it from the camera menu and try again.</source>
        <translation>无法启动摄像机的事件订阅。如果该摄像机支持事件轮询，可从摄像机菜单启动后重试。</translation>
    </message>
    <message>
        <source>The camera is still updating. Try again when it is ready.</source>
        <translation>摄像机仍在更新，请在就绪后重试。</translation>
    </message>
    <message>
        <source>The camera did not report ONVIF event support.</source>
        <translation>摄像机未报告支持 ONVIF 事件。</translation>
    </message>
</context>
<context>
    <name>NetworkSetting</name>
    <message>
        <source>Network settings</source>
        <translation>网络设置</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>Interface Name</source>
        <translation>接口名称</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>From DHCP</source>
        <translation>来自 DHCP</translation>
    </message>
    <message>
        <source>DHCP</source>
        <translation>DHCP</translation>
    </message>
    <message>
        <source>IPv4 Address</source>
        <translation>IPv4 地址</translation>
    </message>
    <message>
        <source>IPv4 Netmask</source>
        <translation>IPv4 子网掩码</translation>
    </message>
    <message>
        <source>IPv4 Default gateway</source>
        <translation>IPv4 默认网关</translation>
    </message>
    <message>
        <source>IPv6 Address</source>
        <translation>IPv6 地址</translation>
    </message>
    <message>
        <source>IPv6 Netmask</source>
        <translation>IPv6 子网掩码</translation>
    </message>
    <message>
        <source>IPv6 Default gateway</source>
        <translation>IPv6 默认网关</translation>
    </message>
    <message>
        <source>Hostname</source>
        <translation>主机名</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>DNS</source>
        <translation>DNS</translation>
    </message>
    <message>
        <source>NTP</source>
        <translation>NTP</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>TTL</source>
        <translation>TTL</translation>
    </message>
    <message>
        <source>Protocols</source>
        <translation>协议</translation>
    </message>
    <message>
        <source>HTTP ports</source>
        <translation>HTTP 端口</translation>
    </message>
    <message>
        <source>HTTPS ports</source>
        <translation>HTTPS 端口</translation>
    </message>
    <message>
        <source>RTSP ports</source>
        <translation>RTSP 端口</translation>
    </message>
    <message>
        <source>Discovery mode</source>
        <translation>发现模式</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Network settings - </source>
        <translation>网络设置 - </translation>
    </message>
    <message>
        <source>Could not read this tab: %1</source>
        <translation>无法读取此页：%1</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Invalid IPv4 Address.</source>
        <translation>无效的 IPv4 地址。</translation>
    </message>
    <message>
        <source>Invalid IPv4 Subnet mask.</source>
        <translation>无效的 IPv4 子网掩码。</translation>
    </message>
    <message>
        <source>Invalid IPv6 Address.</source>
        <translation>无效的 IPv6 地址。</translation>
    </message>
    <message>
        <source>Invalid IPv6 Subnet mask.</source>
        <translation>无效的 IPv6 子网掩码。</translation>
    </message>
    <message>
        <source>Invalid gateway.</source>
        <translation>无效的网关。</translation>
    </message>
    <message>
        <source>Network settings failed! reason : %1</source>
        <translation>网络设置失败！原因：%1</translation>
    </message>
    <message>
        <source>Default gateway settings failed! reason : %1</source>
        <translation>默认网关设置失败！原因：%1</translation>
    </message>
    <message>
        <source>Find the camera with discovery and correct its address with Modify device.</source>
        <translation>请通过发现找到摄像机，并用“修改设备”更正其地址。</translation>
    </message>
    <message>
        <source>This change moves %1 away from the address the client uses. Continue?</source>
        <translation>此更改会使 %1 离开客户端所用的地址。是否继续？</translation>
    </message>
    <message>
        <source>Waiting for the camera at %1…</source>
        <translation>正在等待位于 %1 的摄像机…</translation>
    </message>
    <message>
        <source>Hostname settings failed! reason : %1</source>
        <translation>主机名设置失败！原因：%1</translation>
    </message>
    <message>
        <source>Invalid DNS Address.</source>
        <translation>无效的 DNS 地址。</translation>
    </message>
    <message>
        <source>DNS settings failed! reason : %1</source>
        <translation>DNS 设置失败！原因：%1</translation>
    </message>
    <message>
        <source>Invalid NTP server address.</source>
        <translation>无效的 NTP 服务器地址。</translation>
    </message>
    <message>
        <source>NTP settings failed! reason : %1</source>
        <translation>NTP 设置失败！原因：%1</translation>
    </message>
    <message>
        <source>Dynamic DNS settings failed! reason : %1</source>
        <translation>动态 DNS 设置失败！原因：%1</translation>
    </message>
    <message>
        <source>Network protocols settings failed! reason : %1</source>
        <translation>网络协议设置失败！原因：%1</translation>
    </message>
    <message>
        <source>Zero configuration settings failed! reason : %1</source>
        <translation>零配置设置失败！原因：%1</translation>
    </message>
    <message>
        <source>Discovery mode settings failed! reason : %1</source>
        <translation>发现模式设置失败！原因：%1</translation>
    </message>
    <message>
        <source>Obtain automatically</source>
        <translation>自动获取</translation>
    </message>
    <message>
        <source>Search domain</source>
        <translation>搜索域</translation>
    </message>
    <message>
        <source>DNS server</source>
        <translation>DNS 服务器</translation>
    </message>
    <message>
        <source>NTP server</source>
        <translation>NTP 服务器</translation>
    </message>
    <message>
        <source>Dynamic DNS</source>
        <translation>动态 DNS</translation>
    </message>
    <message>
        <source>Zero configuration</source>
        <translation>零配置</translation>
    </message>
    <message>
        <source>Link-local address (zero configuration)</source>
        <translation>链路本地地址（零配置）</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>已启用</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>禁用</translation>
    </message>
    <message>
        <source>No address</source>
        <translation>无地址</translation>
    </message>
</context>
<context>
    <name>OSDSetting</name>
    <message>
        <source>OSD Setting</source>
        <translation>OSD 设置</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>内容</translation>
    </message>
    <message>
        <source>Token</source>
        <translation>令牌</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Get OSD configurations failed! reason : %1</source>
        <translation>获取 OSD 配置失败！原因：%1</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Delete OSD</source>
        <translation>删除 OSD</translation>
    </message>
    <message>
        <source>Delete OSD %1 from %2?</source>
        <translation>从 %2 删除 OSD %1？</translation>
    </message>
</context>
<context>
    <name>OSDSetting2</name>
    <message>
        <source>OSD Setting</source>
        <translation>OSD 设置</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>内容</translation>
    </message>
    <message>
        <source>Token</source>
        <translation>令牌</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Get OSD configurations failed! reason : %1</source>
        <translation>获取 OSD 配置失败！原因：%1</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Delete OSD</source>
        <translation>删除 OSD</translation>
    </message>
    <message>
        <source>Delete OSD %1 from %2?</source>
        <translation>从 %2 删除 OSD %1？</translation>
    </message>
</context>
<context>
    <name>OnvifClient</name>
    <message>
        <source>Vextora Client</source>
        <translation>Vextora 客户端</translation>
    </message>
    <message>
        <source>Live monitoring</source>
        <translation>实时监控</translation>
    </message>
    <message>
        <source>Live view</source>
        <translation>实时预览</translation>
    </message>
    <message>
        <source>Open playback for the selected camera</source>
        <translation>打开所选摄像机的回放</translation>
    </message>
    <message>
        <source>Playback</source>
        <translation>回放</translation>
    </message>
    <message>
        <source>Open events for the selected camera</source>
        <translation>打开所选摄像机的事件</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>事件</translation>
    </message>
    <message>
        <source>Add and manage remote devices</source>
        <translation>添加和管理远程设备</translation>
    </message>
    <message>
        <source>Vextora Connect</source>
        <translation>Vextora 远程连接</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Cameras and devices</source>
        <translation>摄像机和设备</translation>
    </message>
    <message>
        <source>0 devices</source>
        <translation>0 台设备</translation>
    </message>
    <message>
        <source>Filter cameras by name, address or device type</source>
        <translation>按名称、地址或设备类型筛选摄像机</translation>
    </message>
    <message>
        <source>Search cameras...</source>
        <translation>搜索摄像机...</translation>
    </message>
    <message>
        <source>Add a camera manually</source>
        <translation>手动添加摄像机</translation>
    </message>
    <message>
        <source>+ Add camera</source>
        <translation>+ 添加摄像机</translation>
    </message>
    <message>
        <source>Discover and refresh cameras</source>
        <translation>发现并刷新摄像机</translation>
    </message>
    <message>
        <source>Discover</source>
        <translation>发现</translation>
    </message>
    <message>
        <source>Double-click a camera to open live video. Right-click for device configuration.</source>
        <translation>双击摄像机打开实时视频。右键单击进行设备配置。</translation>
    </message>
    <message>
        <source>Show or hide the device panel</source>
        <translation>显示或隐藏设备面板</translation>
    </message>
    <message>
        <source>STREAMS</source>
        <translation>视频流</translation>
    </message>
    <message>
        <source>Start available cameras</source>
        <translation>启动可用的摄像机</translation>
    </message>
    <message>
        <source>Stop all live streams</source>
        <translation>停止所有实时视频流</translation>
    </message>
    <message>
        <source>Mute all live streams</source>
        <translation>所有实时视频流静音</translation>
    </message>
    <message>
        <source>LAYOUT</source>
        <translation>布局</translation>
    </message>
    <message>
        <source>Single camera layout</source>
        <translation>单画面布局</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>Four camera layout</source>
        <translation>四画面布局</translation>
    </message>
    <message>
        <source>4</source>
        <translation>4</translation>
    </message>
    <message>
        <source>Six camera layout</source>
        <translation>六画面布局</translation>
    </message>
    <message>
        <source>6</source>
        <translation>6</translation>
    </message>
    <message>
        <source>Nine camera layout</source>
        <translation>九画面布局</translation>
    </message>
    <message>
        <source>9</source>
        <translation>9</translation>
    </message>
    <message>
        <source>Sixteen camera layout</source>
        <translation>十六画面布局</translation>
    </message>
    <message>
        <source>16</source>
        <translation>16</translation>
    </message>
    <message>
        <source>Thirty-two camera layout</source>
        <translation>三十二画面布局</translation>
    </message>
    <message>
        <source>32</source>
        <translation>32</translation>
    </message>
    <message>
        <source>Custom camera layout</source>
        <translation>自定义布局</translation>
    </message>
    <message>
        <source>C</source>
        <translation>C</translation>
    </message>
    <message>
        <source>Full screen (Esc to exit)</source>
        <translation>全屏（按 Esc 退出）</translation>
    </message>
    <message>
        <source>Ready — add or discover a camera to begin</source>
        <translation>就绪 — 添加或发现摄像机以开始</translation>
    </message>
    <message>
        <source>Live streams: 0</source>
        <translation>实时视频流：0</translation>
    </message>
    <message>
        <source>Login required</source>
        <translation>需要登录</translation>
    </message>
    <message>
        <source>Start video poll</source>
        <translation>开始视频轮巡</translation>
    </message>
    <message>
        <source>Vextora Client · v14.3.0</source>
        <translation>Vextora 客户端 · v14.3.0</translation>
    </message>
    <message>
        <source>Refresh the live tiles and reopen available cameras in order.</source>
        <translation>刷新实时画面并按顺序重新打开可用的摄像机。</translation>
    </message>
    <message>
        <source>Firmware upgrade</source>
        <translation>固件升级</translation>
    </message>
    <message>
        <source>System restore</source>
        <translation>系统恢复</translation>
    </message>
    <message>
        <source>Online help</source>
        <translation>在线帮助</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Drag to resize the device panel. Click to hide it.</source>
        <translation>拖动以调整设备面板宽度，单击以隐藏。</translation>
    </message>
    <message>
        <source>Show the device panel</source>
        <translation>显示设备面板</translation>
    </message>
    <message>
        <source>Invalid file format!</source>
        <translation>文件格式无效！</translation>
    </message>
    <message>
        <source>&amp;System</source>
        <translation>系统(&amp;S)</translation>
    </message>
    <message>
        <source>&amp;System settings ...</source>
        <translation>系统设置(&amp;S) ...</translation>
    </message>
    <message>
        <source>Show camera name and lock only on hover</source>
        <translation>仅在悬停时显示摄像机名称和锁定标记</translation>
    </message>
    <message>
        <source>&amp;Video poll settings ...</source>
        <translation>视频轮巡设置(&amp;V) ...</translation>
    </message>
    <message>
        <source>Live event center…</source>
        <translation>实时事件中心…</translation>
    </message>
    <message>
        <source>Local recordings…</source>
        <translation>本地录像…</translation>
    </message>
    <message>
        <source>Local recording timeline…</source>
        <translation>本地录像时间轴…</translation>
    </message>
    <message>
        <source>Live stream usage…</source>
        <translation>实时流用量…</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>退出(&amp;X)</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>About ...</source>
        <translation>关于 ...</translation>
    </message>
    <message>
        <source>Local Playback…</source>
        <translation>本地回放…</translation>
    </message>
    <message>
        <source>Camera / NVR Playback…</source>
        <translation>摄像机 / NVR 回放…</translation>
    </message>
    <message>
        <source>playback</source>
        <translation>回放</translation>
    </message>
    <message>
        <source>Open local recordings or playback from the selected camera / NVR</source>
        <translation>打开本地录像或所选摄像机 / NVR 的回放</translation>
    </message>
    <message>
        <source>the event viewer</source>
        <translation>事件查看器</translation>
    </message>
    <message>
        <source>Show window</source>
        <translation>显示窗口</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>退出</translation>
    </message>
    <message>
        <source>VMS command bar</source>
        <translation>VMS 命令栏</translation>
    </message>
    <message>
        <source>Restore previous live audio</source>
        <translation>恢复之前的实时音频</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Do you want to reboot device %1</source>
        <translation>是否重启设备 %1</translation>
    </message>
    <message>
        <source>Rebooting %1…</source>
        <translation>正在重启 %1…</translation>
    </message>
    <message>
        <source>Reboot device %1 failed. reason : %2</source>
        <translation>重启设备 %1 失败。原因：%2</translation>
    </message>
    <message>
        <source>Do you want to soft reset device %1</source>
        <translation>是否对设备 %1 进行软复位</translation>
    </message>
    <message>
        <source>Do you want to hard reset device %1</source>
        <translation>是否对设备 %1 进行硬复位</translation>
    </message>
    <message>
        <source>Resetting %1…</source>
        <translation>正在复位 %1…</translation>
    </message>
    <message>
        <source>Soft reset device %1 failed! reason : %2</source>
        <translation>设备 %1 软复位失败！原因：%2</translation>
    </message>
    <message>
        <source>Hard reset device %1 failed! reason : %2</source>
        <translation>设备 %1 硬复位失败！原因：%2</translation>
    </message>
    <message>
        <source>Downloading the snapshot…</source>
        <translation>正在下载快照…</translation>
    </message>
    <message>
        <source>Get Snapshot</source>
        <translation>获取快照</translation>
    </message>
    <message>
        <source>Get Snapshot failed!</source>
        <translation>获取快照失败！</translation>
    </message>
    <message>
        <source>Save Snapshot</source>
        <translation>保存快照</translation>
    </message>
    <message>
        <source>All Files (*.jpg)</source>
        <translation>所有文件 (*.jpg)</translation>
    </message>
    <message>
        <source>Save Snapshot failed!</source>
        <translation>保存快照失败！</translation>
    </message>
    <message>
        <source>Please select upgrade file</source>
        <translation>请选择升级文件</translation>
    </message>
    <message>
        <source>All Files (*.*)</source>
        <translation>所有文件 (*.*)</translation>
    </message>
    <message>
        <source>Upgrade the firmware of %1 with %2? The camera restarts.</source>
        <translation>用 %2 升级 %1 的固件？摄像机将重启。</translation>
    </message>
    <message>
        <source>Uploading the firmware to %1…</source>
        <translation>正在向 %1 上传固件…</translation>
    </message>
    <message>
        <source>Firmware upgrade successful.</source>
        <translation>固件升级成功。</translation>
    </message>
    <message>
        <source>Firmware upgrade failed.</source>
        <translation>固件升级失败。</translation>
    </message>
    <message>
        <source>System backup file</source>
        <translation>系统备份文件</translation>
    </message>
    <message>
        <source>Downloading the configuration backup…</source>
        <translation>正在下载配置备份…</translation>
    </message>
    <message>
        <source>System backup successful</source>
        <translation>系统备份成功</translation>
    </message>
    <message>
        <source>System backup failed</source>
        <translation>系统备份失败</translation>
    </message>
    <message>
        <source>Restore the configuration of %1 from %2? The camera restarts.</source>
        <translation>从 %2 恢复 %1 的配置？摄像机将重启。</translation>
    </message>
    <message>
        <source>Uploading the configuration to %1…</source>
        <translation>正在向 %1 上传配置…</translation>
    </message>
    <message>
        <source>System restore successful</source>
        <translation>系统恢复成功</translation>
    </message>
    <message>
        <source>System restore failed</source>
        <translation>系统恢复失败</translation>
    </message>
    <message>
        <source>Load layout file failed!</source>
        <translation>加载布局文件失败！</translation>
    </message>
    <message>
        <source>A live layout can contain at most 64 tiles.</source>
        <translation>实时布局最多可包含 64 个画面。</translation>
    </message>
    <message>
        <source>Collapse location</source>
        <translation>折叠位置</translation>
    </message>
    <message>
        <source>Expand location</source>
        <translation>展开位置</translation>
    </message>
    <message>
        <source>Open channel</source>
        <translation>打开通道</translation>
    </message>
    <message>
        <source>Rename channel…</source>
        <translation>重命名通道…</translation>
    </message>
    <message>
        <source>Set location…</source>
        <translation>设置位置…</translation>
    </message>
    <message>
        <source>Check source for VMS…</source>
        <translation>检查 VMS 视频源…</translation>
    </message>
    <message>
        <source>Network addresses…</source>
        <translation>网络地址…</translation>
    </message>
    <message>
        <source>Stream details…</source>
        <translation>码流详情…</translation>
    </message>
    <message>
        <source>Open camera to listen</source>
        <translation>打开摄像机以收听</translation>
    </message>
    <message>
        <source>Media profiles (configuration)</source>
        <translation>媒体配置文件（配置）</translation>
    </message>
    <message>
        <source>Profile %1</source>
        <translation>配置文件 %1</translation>
    </message>
    <message>
        <source>%1 (Live)</source>
        <translation>%1（直播）</translation>
    </message>
    <message>
        <source>Select the profile to configure. This does not switch the live video.</source>
        <translation>选择要配置的配置文件。这不会切换实时视频。</translation>
    </message>
    <message>
        <source>Event</source>
        <translation>事件</translation>
    </message>
    <message>
        <source>Maintain</source>
        <translation>维护</translation>
    </message>
    <message>
        <source>Open all channels</source>
        <translation>打开所有通道</translation>
    </message>
    <message>
        <source>Open camera</source>
        <translation>打开摄像机</translation>
    </message>
    <message>
        <source>Rename device…</source>
        <translation>重命名设备…</translation>
    </message>
    <message>
        <source>Play stream URL…</source>
        <translation>播放码流地址…</translation>
    </message>
    <message>
        <source>Reading camera settings…</source>
        <translation>正在读取摄像机设置…</translation>
    </message>
    <message>
        <source>Camera settings unavailable</source>
        <translation>摄像机设置不可用</translation>
    </message>
    <message>
        <source>Save layout file failed!</source>
        <translation>保存布局文件失败！</translation>
    </message>
    <message>
        <source>Local playback</source>
        <translation>本地回放</translation>
    </message>
    <message>
        <source>Wait for local recording cleanup to finish first.</source>
        <translation>请先等待本地录像清理完成。</translation>
    </message>
    <message>
        <source>Device %1 is restarting. It answers again once it is up.</source>
        <translation>设备 %1 正在重启，启动完成后会再次响应。</translation>
    </message>
    <message>
        <source>Device %1 took the soft factory reset.</source>
        <translation>设备 %1 已执行软恢复出厂设置。</translation>
    </message>
    <message>
        <source>Device %1 took the hard factory reset.</source>
        <translation>设备 %1 已执行硬恢复出厂设置。</translation>
    </message>
    <message>
        <source>No web browser could be opened for the online help. Open this address by hand:
%1</source>
        <translation>无法打开网页浏览器显示在线帮助。请手动打开以下地址：
%1</translation>
    </message>
</context>
<context>
    <name>OnvifValueLabel</name>
    <message>
        <source>Automatic</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Manual</source>
        <translation>手动</translation>
    </message>
    <message>
        <source>On</source>
        <translation>开</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>关</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Low noise</source>
        <translation>低噪声</translation>
    </message>
    <message>
        <source>Frame rate</source>
        <translation>帧率优先</translation>
    </message>
    <message>
        <source>No update</source>
        <translation>不更新</translation>
    </message>
    <message>
        <source>Updated by the camera</source>
        <translation>由摄像机更新</translation>
    </message>
    <message>
        <source>Updated by the DHCP server</source>
        <translation>由 DHCP 服务器更新</translation>
    </message>
    <message>
        <source>Discoverable</source>
        <translation>可被发现</translation>
    </message>
    <message>
        <source>Not discoverable</source>
        <translation>不可被发现</translation>
    </message>
</context>
<context>
    <name>P2PConnect</name>
    <message>
        <source>Vextora Connect</source>
        <translation>Vextora 远程连接</translation>
    </message>
    <message>
        <source>Add devices to view them remotely in Vextora Client.</source>
        <translation>添加设备，即可在 Vextora Client 中远程查看。</translation>
    </message>
    <message>
        <source>Remote devices</source>
        <translation>远程设备</translation>
    </message>
    <message>
        <source>No remote devices added yet.</source>
        <translation>尚未添加远程设备。</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>设备 ID</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Enabled</source>
        <translation>已启用</translation>
    </message>
    <message>
        <source>Latency</source>
        <translation>延迟</translation>
    </message>
    <message>
        <source>Incoming traffic</source>
        <translation>接收流量</translation>
    </message>
    <message>
        <source>No signalling server is set: System settings → Remote access.</source>
        <translation>未设置信令服务器：系统设置 → 远程访问。</translation>
    </message>
    <message>
        <source>Show latency and incoming traffic</source>
        <translation>显示延迟和接收流量</translation>
    </message>
    <message>
        <source>Show connection details</source>
        <translation>显示连接详情</translation>
    </message>
    <message>
        <source>Device setup</source>
        <translation>设备设置</translation>
    </message>
    <message>
        <source>Enter the Device ID</source>
        <translation>输入设备 ID</translation>
    </message>
    <message>
        <source>Add remote device</source>
        <translation>添加远程设备</translation>
    </message>
    <message>
        <source>Verification code</source>
        <translation>验证码</translation>
    </message>
    <message>
        <source>Enter the verification code</source>
        <translation>输入验证码</translation>
    </message>
    <message>
        <source>Remove selected</source>
        <translation>移除所选</translation>
    </message>
    <message>
        <source>Show verification code</source>
        <translation>显示验证码</translation>
    </message>
    <message>
        <source>Find the Device ID and verification code in Vextora Connect on the device you want to add.</source>
        <translation>请在要添加的设备上的 Vextora 远程连接中查找设备 ID 和验证码。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>The remote access list could not be read; it was kept as %1.</source>
        <translation>无法读取远程访问列表；原文件已保留为 %1。</translation>
    </message>
    <message>
        <source>Disabled</source>
        <translation>已停用</translation>
    </message>
    <message>
        <source>Not started</source>
        <translation>未启动</translation>
    </message>
    <message>
        <source>Enter both the Device ID and verification code.</source>
        <translation>请同时输入设备 ID 和验证码。</translation>
    </message>
    <message>
        <source>unchanged</source>
        <translation>不变</translation>
    </message>
    <message>
        <source>Update remote device</source>
        <translation>更新远程设备</translation>
    </message>
    <message>
        <source>Remove remote device</source>
        <translation>移除远程设备</translation>
    </message>
    <message>
        <source>Remove device %1 from Vextora Connect?</source>
        <translation>要从 Vextora 远程连接中移除设备 %1 吗？</translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <translation>%1 — %2</translation>
    </message>
</context>
<context>
    <name>P2PSessionText</name>
    <message>
        <source>Idle</source>
        <translation>空闲</translation>
    </message>
    <message>
        <source>No offer</source>
        <translation>无连接请求</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>正在连接</translation>
    </message>
    <message>
        <source>Waiting channel</source>
        <translation>等待通道</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>失败</translation>
    </message>
    <message>
        <source>Verify code error</source>
        <translation>验证码错误</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>The signalling server cannot be reached.</source>
        <translation>无法连接信令服务器。</translation>
    </message>
    <message>
        <source>The signalling server does not know this Device ID, or the device is not online.</source>
        <translation>信令服务器不认识此设备 ID，或该设备不在线。</translation>
    </message>
    <message>
        <source>The device sent no connection offer.</source>
        <translation>设备未发送连接请求。</translation>
    </message>
    <message>
        <source>The agent keeps closing the control link.</source>
        <translation>代理反复关闭控制链路。</translation>
    </message>
    <message>
        <source>The agent stops answering on the control link.</source>
        <translation>代理在控制链路上不再应答。</translation>
    </message>
    <message>
        <source>The agent&apos;s camera list is too large to be received.</source>
        <translation>代理的摄像机列表过大，无法接收。</translation>
    </message>
</context>
<context>
    <name>PresetManager</name>
    <message>
        <source>Preset manager</source>
        <translation>预置位管理</translation>
    </message>
    <message>
        <source>Presets list</source>
        <translation>预置位列表</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Go to</source>
        <translation>转到</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Set preset failed! reason : %1</source>
        <translation>设置预置位失败！原因：%1</translation>
    </message>
    <message>
        <source>Remove preset failed! reason : %1</source>
        <translation>删除预置位失败！原因：%1</translation>
    </message>
    <message>
        <source>Preset error</source>
        <translation>预置位错误</translation>
    </message>
    <message>
        <source>Could not move to the preset. Reason: %1</source>
        <translation>无法转到该预置位。原因：%1</translation>
    </message>
    <message>
        <source>Preset %1</source>
        <translation>预置位 %1</translation>
    </message>
    <message>
        <source>Add preset</source>
        <translation>添加预置位</translation>
    </message>
    <message>
        <source>Name of the preset at the camera&apos;s present position:</source>
        <translation>摄像机当前位置的预置位名称：</translation>
    </message>
    <message>
        <source>A preset needs a name; nothing was added.</source>
        <translation>预置位需要名称，未添加任何预置位。</translation>
    </message>
    <message>
        <source>Remove preset</source>
        <translation>删除预置位</translation>
    </message>
    <message>
        <source>Remove preset %1 from %2?</source>
        <translation>从 %2 删除预置位 %1？</translation>
    </message>
</context>
<context>
    <name>QColorComboBox</name>
    <message>
        <source>Black</source>
        <translation>黑色</translation>
    </message>
    <message>
        <source>White</source>
        <translation>白色</translation>
    </message>
    <message>
        <source>Dark red</source>
        <translation>深红色</translation>
    </message>
    <message>
        <source>Green</source>
        <translation>绿色</translation>
    </message>
    <message>
        <source>Dark green</source>
        <translation>深绿色</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation>蓝色</translation>
    </message>
    <message>
        <source>Dark blue</source>
        <translation>深蓝色</translation>
    </message>
    <message>
        <source>Cyan</source>
        <translation>青色</translation>
    </message>
    <message>
        <source>Dark cyan</source>
        <translation>深青色</translation>
    </message>
    <message>
        <source>Magenta</source>
        <translation>品红色</translation>
    </message>
    <message>
        <source>Dark magenta</source>
        <translation>深品红色</translation>
    </message>
    <message>
        <source>Yellow</source>
        <translation>黄色</translation>
    </message>
    <message>
        <source>Dark yellow</source>
        <translation>深黄色</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>灰色</translation>
    </message>
    <message>
        <source>Dark gray</source>
        <translation>深灰色</translation>
    </message>
    <message>
        <source>Light gray</source>
        <translation>浅灰色</translation>
    </message>
    <message>
        <source>More...</source>
        <translation>更多...</translation>
    </message>
    <message>
        <source>User color %1</source>
        <translation>自定义颜色 %1</translation>
    </message>
    <message>
        <source>User Color 99</source>
        <translation>自定义颜色 99</translation>
    </message>
</context>
<context>
    <name>QCoreApplication</name>
    <message>
        <source>Waiting for P2P video</source>
        <translation>等待 P2P 视频</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>IP Camera</source>
        <translation>网络摄像机</translation>
    </message>
    <message>
        <source>NVR</source>
        <translation>NVR</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>All events</source>
        <translation>所有事件</translation>
    </message>
    <message>
        <source>Motion detect</source>
        <translation>移动侦测</translation>
    </message>
    <message>
        <source>Goto preset</source>
        <translation>转到预置位</translation>
    </message>
    <message>
        <source>Call external program</source>
        <translation>调用外部程序</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>正在连接</translation>
    </message>
    <message>
        <source>Waiting for video</source>
        <translation>正在等待视频</translation>
    </message>
    <message>
        <source>Reconnecting</source>
        <translation>正在重新连接</translation>
    </message>
    <message>
        <source>No video</source>
        <translation>无视频</translation>
    </message>
    <message>
        <source>Authentication rejected</source>
        <translation>认证被拒绝</translation>
    </message>
    <message>
        <source>Could not play</source>
        <translation>无法播放</translation>
    </message>
    <message>
        <source>Paused</source>
        <translation>已暂停</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>Live</source>
        <translation>实时</translation>
    </message>
    <message>
        <source>Configuration not saved</source>
        <translation>配置未保存</translation>
    </message>
    <message>
        <source>The remote access configuration could not be saved. The previous configuration file is still intact.</source>
        <translation>无法保存远程访问配置。之前的配置文件仍保持完好。</translation>
    </message>
</context>
<context>
    <name>ReceiverManager</name>
    <message>
        <source>Receiver manager</source>
        <translation>接收器管理</translation>
    </message>
    <message>
        <source>Token</source>
        <translation>令牌</translation>
    </message>
    <message>
        <source>Media Uri</source>
        <translation>媒体 URI</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>Stream Type</source>
        <translation>流类型</translation>
    </message>
    <message>
        <source>Transport Protocol</source>
        <translation>传输协议</translation>
    </message>
    <message>
        <source>Create</source>
        <translation>新建</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Add new receiver failed! reason : %1</source>
        <translation>添加接收器失败！原因：%1</translation>
    </message>
    <message>
        <source>Modify receiver %1 failed! reason : %2</source>
        <translation>修改接收器 %1 失败！原因：%2</translation>
    </message>
    <message>
        <source>Delete receiver %1 failed! reason : %2</source>
        <translation>删除接收器 %1 失败！原因：%2</translation>
    </message>
    <message>
        <source>Delete receiver</source>
        <translation>删除接收器</translation>
    </message>
    <message>
        <source>Delete receiver %1 on %2?</source>
        <translation>删除 %2 上的接收器 %1？</translation>
    </message>
</context>
<context>
    <name>RecorderEditor</name>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>%1 is too long for the device (at most %2 bytes).</source>
        <translation>%1 超出设备允许的长度（最多 %2 字节）。</translation>
    </message>
</context>
<context>
    <name>RecordingBadge</name>
    <message>
        <source>Recording to this PC</source>
        <translation>正在录像到本机</translation>
    </message>
    <message>
        <source>REC</source>
        <translation>录像</translation>
    </message>
</context>
<context>
    <name>RecordingControl</name>
    <message>
        <source>Recording Control</source>
        <translation>录像控制</translation>
    </message>
    <message>
        <source>Recordings</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>添加</translation>
    </message>
    <message>
        <source>Modify</source>
        <translation>修改</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Tracks</source>
        <translation>轨道</translation>
    </message>
    <message>
        <source>Recording Jobs</source>
        <translation>录像任务</translation>
    </message>
    <message>
        <source>Start</source>
        <translation>开始</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>停止</translation>
    </message>
    <message>
        <source>Recording control - </source>
        <translation>录像控制 - </translation>
    </message>
    <message>
        <source>Token</source>
        <translation>令牌</translation>
    </message>
    <message>
        <source>SourceId</source>
        <translation>源 ID</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Earliest</source>
        <translation>最早</translation>
    </message>
    <message>
        <source>Latest</source>
        <translation>最晚</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>描述</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>内容</translation>
    </message>
    <message>
        <source>Max Retention Time</source>
        <translation>最长保留时间</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>类型</translation>
    </message>
    <message>
        <source>From</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <source>To</source>
        <translation>结束时间</translation>
    </message>
    <message>
        <source>RecordingToken</source>
        <translation>录像令牌</translation>
    </message>
    <message>
        <source>State</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>模式</translation>
    </message>
    <message>
        <source>Priority</source>
        <translation>优先级</translation>
    </message>
    <message>
        <source>SourceToken</source>
        <translation>源令牌</translation>
    </message>
    <message>
        <source>SourceType</source>
        <translation>源类型</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Delete recording %1 on %2 and everything recorded in it?</source>
        <translation>删除 %2 上的录像 %1 及其中录制的全部内容？</translation>
    </message>
    <message>
        <source>Delete track %1 of recording %2 on %3 and its recorded data?</source>
        <translation>删除 %3 上录像 %2 的轨道 %1 及其录制数据？</translation>
    </message>
    <message>
        <source>Delete recording job %1 on %2?</source>
        <translation>删除 %2 上的录像任务 %1？</translation>
    </message>
</context>
<context>
    <name>RecordingReplay</name>
    <message>
        <source>Recording playback</source>
        <translation>录像回放</translation>
    </message>
    <message>
        <source>Select a recording source and time range, then start playback.</source>
        <translation>请选择录像源和时间范围，然后开始回放。</translation>
    </message>
    <message>
        <source>Playback range</source>
        <translation>回放范围</translation>
    </message>
    <message>
        <source>QUICK RANGE</source>
        <translation>快速范围</translation>
    </message>
    <message>
        <source>1 min</source>
        <translation>1 分钟</translation>
    </message>
    <message>
        <source>5 min</source>
        <translation>5 分钟</translation>
    </message>
    <message>
        <source>10 min</source>
        <translation>10 分钟</translation>
    </message>
    <message>
        <source>30 min</source>
        <translation>30 分钟</translation>
    </message>
    <message>
        <source>1 hour</source>
        <translation>1 小时</translation>
    </message>
    <message>
        <source>Move the handle to select the end of the playback range</source>
        <translation>拖动滑块选择回放范围的结束时间</translation>
    </message>
    <message>
        <source>From</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <source>To</source>
        <translation>结束时间</translation>
    </message>
    <message>
        <source>Play selected range</source>
        <translation>播放所选范围</translation>
    </message>
    <message>
        <source>Available from</source>
        <translation>可用起始</translation>
    </message>
    <message>
        <source>Available until</source>
        <translation>可用截止</translation>
    </message>
    <message>
        <source>Recording sources</source>
        <translation>录像源</translation>
    </message>
    <message>
        <source>Sources found</source>
        <translation>已找到的源</translation>
    </message>
    <message>
        <source>Refresh sources</source>
        <translation>刷新录像源</translation>
    </message>
    <message>
        <source>Recording replay - </source>
        <translation>录像回放 - </translation>
    </message>
    <message>
        <source>Loading recordings from the camera or NVR…</source>
        <translation>正在从摄像机或 NVR 加载录像…</translation>
    </message>
    <message>
        <source>Source ID</source>
        <translation>源 ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名称</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>描述</translation>
    </message>
    <message>
        <source>Address</source>
        <translation>地址</translation>
    </message>
    <message>
        <source>First recording</source>
        <translation>最早录像</translation>
    </message>
    <message>
        <source>Last recording</source>
        <translation>最新录像</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>内容</translation>
    </message>
    <message>
        <source>Recording token</source>
        <translation>录像令牌</translation>
    </message>
    <message>
        <source>Select a recording source</source>
        <translation>选择录像源</translation>
    </message>
    <message>
        <source>Select a recording source before starting playback.</source>
        <translation>开始回放前请先选择录像源。</translation>
    </message>
    <message>
        <source>Invalid playback range</source>
        <translation>回放范围无效</translation>
    </message>
    <message>
        <source>No recording is available for the selected time range.</source>
        <translation>所选时间范围内没有可用录像。</translation>
    </message>
    <message>
        <source>The recording source has an invalid token.</source>
        <translation>录像源的令牌无效。</translation>
    </message>
    <message>
        <source>Get replay URI failed: %1</source>
        <translation>获取回放地址失败：%1</translation>
    </message>
    <message>
        <source>Get recording information failed! reason : %1</source>
        <translation>获取录像信息失败！原因：%1</translation>
    </message>
    <message>
        <source>Get recording replay uri failed! reason : %1</source>
        <translation>获取录像回放地址失败！原因：%1</translation>
    </message>
    <message>
        <source>Requesting the playback stream…</source>
        <translation>正在请求回放流…</translation>
    </message>
    <message>
        <source>No playback stream was returned. Check the source or select another time range.</source>
        <translation>未返回回放流。请检查录像源或选择其他时间范围。</translation>
    </message>
    <message>
        <source>Playback requested. See the video tile for connection status.</source>
        <translation>已请求回放。连接状态请查看视频窗口。</translation>
    </message>
    <message>
        <source>Get recording summary failed! reason : %1</source>
        <translation>获取录像摘要失败！原因：%1</translation>
    </message>
    <message>
        <source>Find recordings failed! reason : %1</source>
        <translation>查找录像失败！原因：%1</translation>
    </message>
    <message>
        <source>No recordings found on this camera or NVR.</source>
        <translation>此摄像机或 NVR 上未找到录像。</translation>
    </message>
    <message>
        <source>Could not load recordings. Check the camera or NVR and try Refresh.</source>
        <translation>无法加载录像。请检查摄像机或 NVR 后点击刷新重试。</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
</context>
<context>
    <name>RelayOutputSetting</name>
    <message>
        <source>Relay Output Setting</source>
        <translation>继电器输出设置</translation>
    </message>
    <message>
        <source>Digital outputs (relays)</source>
        <translation>数字输出（继电器）</translation>
    </message>
    <message>
        <source>Relay option</source>
        <translation>继电器选项</translation>
    </message>
    <message>
        <source>Relay token</source>
        <translation>继电器令牌</translation>
    </message>
    <message>
        <source>Relay mode</source>
        <translation>继电器模式</translation>
    </message>
    <message>
        <source>Relay idle state</source>
        <translation>继电器空闲状态</translation>
    </message>
    <message>
        <source>Delay time</source>
        <translation>延迟时间</translation>
    </message>
    <message>
        <source> s</source>
        <translation> 秒</translation>
    </message>
    <message>
        <source>Set</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Relay state</source>
        <translation>继电器状态</translation>
    </message>
    <message>
        <source>Activate</source>
        <translation>激活</translation>
    </message>
    <message>
        <source>Deactivate</source>
        <translation>停用</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>bistable</source>
        <translation>双稳态</translation>
    </message>
    <message>
        <source>monostable</source>
        <translation>单稳态</translation>
    </message>
    <message>
        <source>open</source>
        <translation>开路</translation>
    </message>
    <message>
        <source>closed</source>
        <translation>闭合</translation>
    </message>
    <message>
        <source>Set relay output failed! reason : %1</source>
        <translation>设置继电器输出失败！原因：%1</translation>
    </message>
    <message>
        <source>Switch relay output failed! reason : %1</source>
        <translation>切换继电器输出失败！原因：%1</translation>
    </message>
</context>
<context>
    <name>RemoteAccessController</name>
    <message>
        <source>Camera settings</source>
        <translation>摄像机设置</translation>
    </message>
    <message>
        <source>Could not read the remote camera profiles. Check its ONVIF access and try again.</source>
        <translation>无法读取远程摄像机的配置文件。请检查其 ONVIF 访问后重试。</translation>
    </message>
</context>
<context>
    <name>RemoteAccessSettings</name>
    <message>
        <source>Remote access</source>
        <translation>远程访问</translation>
    </message>
    <message>
        <source>Signalling server</source>
        <translation>信令服务器</translation>
    </message>
    <message>
        <source>STUN servers</source>
        <translation>STUN 服务器</translation>
    </message>
    <message>
        <source>TURN server</source>
        <translation>TURN 服务器</translation>
    </message>
    <message>
        <source>TURN user</source>
        <translation>TURN 用户名</translation>
    </message>
    <message>
        <source>unchanged</source>
        <translation>不变</translation>
    </message>
    <message>
        <source>TURN password</source>
        <translation>TURN 密码</translation>
    </message>
    <message>
        <source>Prefer IPv4</source>
        <translation>优先使用 IPv4</translation>
    </message>
    <message>
        <source>Applies to remote devices connected afterwards.</source>
        <translation>对之后连接的远程设备生效。</translation>
    </message>
    <message>
        <source>The signalling server must be a ws:// or wss:// address.</source>
        <translation>信令服务器必须是 ws:// 或 wss:// 地址。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a STUN server (host:port).</source>
        <translation>“%1”不是有效的 STUN 服务器（host:port）。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a TURN server (host:port).</source>
        <translation>“%1”不是有效的 TURN 服务器（host:port）。</translation>
    </message>
    <message>
        <source>The secret store is unavailable: the TURN password was not saved.</source>
        <translation>密钥存储不可用：TURN 密码未保存。</translation>
    </message>
    <message>
        <source>host:port, separated by commas</source>
        <translation>host:port，以逗号分隔</translation>
    </message>
</context>
<context>
    <name>SetLoginUser</name>
    <message>
        <source>Set login user</source>
        <translation>设置登录用户</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Auth method</source>
        <translation>认证方式</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Camera login</source>
        <translation>摄像机登录</translation>
    </message>
    <message>
        <source>Camera login — %1</source>
        <translation>摄像机登录 — %1</translation>
    </message>
    <message>
        <source>Connect</source>
        <translation>连接</translation>
    </message>
    <message>
        <source>Enter the camera username.</source>
        <translation>请输入摄像机用户名。</translation>
    </message>
    <message>
        <source>The camera username or password is too long for this client.</source>
        <translation>摄像机用户名或密码过长，本客户端无法使用。</translation>
    </message>
    <message>
        <source>The camera username and password cannot contain line breaks, tabs or other control characters.</source>
        <translation>摄像机用户名和密码不能包含换行符、制表符或其他控制字符。</translation>
    </message>
    <message>
        <source>The camera is no longer available.</source>
        <translation>该摄像机已不可用。</translation>
    </message>
    <message>
        <source>The camera is still being checked. Try again in a moment.</source>
        <translation>仍在检查该摄像机，请稍后再试。</translation>
    </message>
    <message>
        <source>HTTP Digest</source>
        <translation>HTTP 摘要认证</translation>
    </message>
    <message>
        <source>WS-Username Token</source>
        <translation>WS 用户名令牌</translation>
    </message>
</context>
<context>
    <name>SourceCheck</name>
    <message>
        <source>Vextora / ONVIF source check for VMS</source>
        <translation>Vextora / ONVIF VMS 源检查</translation>
    </message>
    <message>
        <source>Channel:</source>
        <translation>通道：</translation>
    </message>
    <message>
        <source>Quality choice:</source>
        <translation>码流选择：</translation>
    </message>
    <message>
        <source>1. ONVIF endpoint</source>
        <translation>1. ONVIF 端点</translation>
    </message>
    <message>
        <source>2. Video profile</source>
        <translation>2. 视频配置</translation>
    </message>
    <message>
        <source>3. Decoded video</source>
        <translation>3. 解码视频</translation>
    </message>
    <message>
        <source>4. Audio track</source>
        <translation>4. 音频轨道</translation>
    </message>
    <message>
        <source>Windows session</source>
        <translation>Windows 会话</translation>
    </message>
    <message>
        <source>Not reported by this check. A video result does not establish the state of a desktop or RDP session.</source>
        <translation>本检查不报告此项。视频结果不能说明桌面或 RDP 会话的状态。</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>主码流</translation>
    </message>
    <message>
        <source>Sub</source>
        <translation>子码流</translation>
    </message>
    <message>
        <source>Not tested</source>
        <translation>未测试</translation>
    </message>
    <message>
        <source>Start video check</source>
        <translation>开始视频检查</translation>
    </message>
    <message>
        <source>Stop check</source>
        <translation>停止检查</translation>
    </message>
    <message>
        <source>Source is no longer in the camera list.</source>
        <translation>该源已不在摄像机列表中。</translation>
    </message>
    <message>
        <source>Device information is loading.</source>
        <translation>正在加载设备信息。</translation>
    </message>
    <message>
        <source>Endpoint responded; ONVIF authentication was rejected.</source>
        <translation>端点已响应；ONVIF 认证被拒绝。</translation>
    </message>
    <message>
        <source>Online according to the client’s device status.</source>
        <translation>根据客户端的设备状态为在线。</translation>
    </message>
    <message>
        <source>Not marked online by the client.</source>
        <translation>客户端未标记为在线。</translation>
    </message>
    <message>
        <source>Default channel</source>
        <translation>默认通道</translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation>通道 %1</translation>
    </message>
    <message>
        <source>No playable profile found.</source>
        <translation>未找到可播放的配置。</translation>
    </message>
    <message>
        <source>A profile with a stream address was found.</source>
        <translation>已找到带码流地址的配置。</translation>
    </message>
    <message>
        <source>Found: %1</source>
        <translation>已找到：%1</translation>
    </message>
    <message>
        <source> · No separate Main and Sub profiles</source>
        <translation> · 无独立的主/子码流配置</translation>
    </message>
    <message>
        <source>Opening a temporary stream…</source>
        <translation>正在打开临时码流…</translation>
    </message>
    <message>
        <source>Waiting for the stream to connect…</source>
        <translation>正在等待码流连接…</translation>
    </message>
    <message>
        <source>Could not start the temporary video check.</source>
        <translation>无法启动临时视频检查。</translation>
    </message>
    <message>
        <source>Not measured</source>
        <translation>未测量</translation>
    </message>
    <message>
        <source>Check stopped.</source>
        <translation>检查已停止。</translation>
    </message>
    <message>
        <source>Not tested for this selection.</source>
        <translation>此选择未测试。</translation>
    </message>
    <message>
        <source>The device was removed during the check.</source>
        <translation>检查期间设备已被移除。</translation>
    </message>
    <message>
        <source>Present in this stream. Speaker output and two-way audio were not tested.</source>
        <translation>此码流含音频。未测试扬声器输出和双向音频。</translation>
    </message>
    <message>
        <source>No recognized audio track in this profile.</source>
        <translation>此配置中没有可识别的音轨。</translation>
    </message>
    <message>
        <source>No connected stream to check.</source>
        <translation>没有已连接的码流可供检查。</translation>
    </message>
    <message>
        <source>Video confirmed in this client · %1</source>
        <translation>已在本客户端确认视频 · %1</translation>
    </message>
    <message>
        <source>The playback connection opened, but no decoded frame was confirmed within %1 seconds.</source>
        <translation>播放连接已打开，但在 %1 秒内未确认解码帧。</translation>
    </message>
    <message>
        <source>Video could not be confirmed within %1 seconds. Last status: %2.</source>
        <translation>%1 秒内无法确认视频。最后状态：%2。</translation>
    </message>
    <message>
        <source>Check a Vextora or other LAN ONVIF source using a temporary preview. The check uses this client’s connection and does not change the live grid or test a third-party VMS.</source>
        <translation>使用临时预览检查 Vextora 或其他局域网 ONVIF 源。检查使用本客户端的连接，不会改变实时画面，也不测试第三方 VMS。</translation>
    </message>
</context>
<context>
    <name>StatusBar</name>
    <message>
        <source>RX —</source>
        <translation>接收 —</translation>
    </message>
    <message>
        <source>Received media: open usage by camera</source>
        <translation>已接收媒体：按摄像机查看用量</translation>
    </message>
    <message>
        <source>Total received media payload. Click to see usage by LAN camera or channel.</source>
        <translation>已接收的媒体负载总量。单击查看各局域网摄像机或通道的用量。</translation>
    </message>
    <message>
        <source>Totals for network media handled by this client. RX measures received video and audio payload, not network headers or other traffic. FPS is the sum of decoded video frames, not displayed frames. REC counts local LAN streams currently being written to disk.</source>
        <translation>本客户端处理的网络媒体总量。接收量为收到的视频和音频负载，不含网络报头或其他流量。FPS 为解码视频帧之和，而非显示帧。REC 为当前正在写入磁盘的本地局域网视频流数。</translation>
    </message>
    <message>
        <source>FPS — · REC —</source>
        <translation>FPS — · 录像 —</translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation>检测中…</translation>
    </message>
    <message>
        <source>%1 / %2 reachable</source>
        <translation>%1 / %2 可访问</translation>
    </message>
    <message>
        <source>Last known status of all devices, including those hidden by filters. A reachable device may still require login or have no video stream.</source>
        <translation>所有设备（包括被筛选隐藏的设备）的最近状态。可访问的设备仍可能需要登录或没有视频流。</translation>
    </message>
    <message>
        <source>Tiles with a stream assigned: %1 / %2</source>
        <translation>已分配视频流的画面：%1 / %2</translation>
    </message>
    <message numerus="yes">
        <source>%n camera needs a login</source>
        <translation>
            <numerusform>%n 台摄像机需要登录</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n cameras need a login</source>
        <translation>
            <numerusform>%n 台摄像机需要登录</numerusform>
        </translation>
    </message>
    <message>
        <source>Ready — add or discover a camera to begin</source>
        <translation>就绪 — 添加或发现摄像机以开始</translation>
    </message>
    <message>
        <source>All devices reachable — see the tiles for video status</source>
        <translation>所有设备均可访问 — 视频状态请查看各画面</translation>
    </message>
    <message>
        <source>Checking camera availability…</source>
        <translation>正在检测摄像机可用性…</translation>
    </message>
    <message>
        <source>No cameras are currently online</source>
        <translation>当前没有在线的摄像机</translation>
    </message>
    <message>
        <source>Attention required — %1 camera(s) offline</source>
        <translation>需要注意 — %1 台摄像机离线</translation>
    </message>
    <message>
        <source>Attention required — %1 camera(s) offline · %2</source>
        <translation>需要注意 — %1 台摄像机离线 · %2</translation>
    </message>
    <message>
        <source>Discovering and refreshing cameras...</source>
        <translation>正在发现并刷新摄像机...</translation>
    </message>
    <message>
        <source>No camera answered discovery</source>
        <translation>没有摄像机响应发现</translation>
    </message>
    <message numerus="yes">
        <source>%n camera answered discovery</source>
        <translation>
            <numerusform>%n 台摄像机响应了发现</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n cameras answered discovery</source>
        <translation>
            <numerusform>%n 台摄像机响应了发现</numerusform>
        </translation>
    </message>
    <message>
        <source>No secret store answered: passwords are kept in the settings file, readable by you only</source>
        <translation>没有可用的密钥存储：密码保存在仅您可读的设置文件中</translation>
    </message>
    <message>
        <source>Start a desktop keyring (Secret Service) so that device passwords are kept there.</source>
        <translation>请启动桌面密钥环（Secret Service），以便将设备密码保存在其中。</translation>
    </message>
    <message>
        <source>RX %1 Mb/s</source>
        <translation>接收 %1 Mb/s</translation>
    </message>
    <message>
        <source>%1 FPS dec. · REC %2</source>
        <translation>%1 FPS 解码 · 录像 %2</translation>
    </message>
    <message>
        <source> · REC errors: %1</source>
        <translation> · 录像错误：%1</translation>
    </message>
    <message>
        <source> · Check recording storage</source>
        <translation> · 请检查录像存储</translation>
    </message>
</context>
<context>
    <name>SystemLog</name>
    <message>
        <source>System Log</source>
        <translation>系统日志</translation>
    </message>
    <message>
        <source>Select system log type</source>
        <translation>选择系统日志类型</translation>
    </message>
    <message>
        <source>Get</source>
        <translation>获取</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save system log</source>
        <translation>保存系统日志</translation>
    </message>
    <message>
        <source>The camera sent no log.</source>
        <translation>摄像机未返回日志。</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Get system log failed! reason : %1</source>
        <translation>获取系统日志失败！原因：%1</translation>
    </message>
    <message>
        <source>Text files (*.txt);;All files (*.*)</source>
        <translation>文本文件 (*.txt);;所有文件 (*.*)</translation>
    </message>
    <message>
        <source>Save system log failed!</source>
        <translation>保存系统日志失败！</translation>
    </message>
</context>
<context>
    <name>SystemSetting</name>
    <message>
        <source>System settings</source>
        <translation>系统设置</translation>
    </message>
    <message>
        <source>Vextora Client settings</source>
        <translation>Vextora Client 设置</translation>
    </message>
    <message>
        <source>Configure live view, discovery, events, network transport, storage and diagnostic options.</source>
        <translation>配置实时预览、发现、事件、网络传输、存储和诊断选项。</translation>
    </message>
    <message>
        <source>General</source>
        <translation>常规</translation>
    </message>
    <message>
        <source>Live view and workstation</source>
        <translation>实时预览与工作站</translation>
    </message>
    <message>
        <source>Hardware decoding</source>
        <translation>硬件解码</translation>
    </message>
    <message>
        <source>Video scaling</source>
        <translation>视频缩放</translation>
    </message>
    <message>
        <source>Audio input device</source>
        <translation>音频输入设备</translation>
    </message>
    <message>
        <source>Application language</source>
        <translation>界面语言</translation>
    </message>
    <message>
        <source>Language changes take effect after the application is restarted.</source>
        <translation>语言更改在重启应用程序后生效。</translation>
    </message>
    <message>
        <source>Camera discovery</source>
        <translation>摄像机发现</translation>
    </message>
    <message>
        <source>Save automatically discovered cameras</source>
        <translation>保存自动发现的摄像机</translation>
    </message>
    <message>
        <source>Discovery interval</source>
        <translation>发现间隔</translation>
    </message>
    <message>
        <source>Prefer ONVIF Media2 configuration interfaces</source>
        <translation>优先使用 ONVIF Media2 配置接口</translation>
    </message>
    <message>
        <source>Use Media2 when supported by the camera.</source>
        <translation>摄像机支持时使用 Media2。</translation>
    </message>
    <message>
        <source>Events</source>
        <translation>事件</translation>
    </message>
    <message>
        <source>Camera events</source>
        <translation>摄像机事件</translation>
    </message>
    <message>
        <source>Automatically subscribe to supported camera events</source>
        <translation>自动订阅支持的摄像机事件</translation>
    </message>
    <message>
        <source>Show a video popup when a motion event is received</source>
        <translation>收到移动事件时弹出视频窗口</translation>
    </message>
    <message>
        <source>Request the metadata stream when available</source>
        <translation>可用时请求元数据流</translation>
    </message>
    <message>
        <source>Subscription lifetime</source>
        <translation>订阅有效期</translation>
    </message>
    <message>
        <source>Event availability depends on the ONVIF services implemented by each camera.</source>
        <translation>事件是否可用取决于各摄像机实现的 ONVIF 服务。</translation>
    </message>
    <message>
        <source>Network</source>
        <translation>网络</translation>
    </message>
    <message>
        <source>RTSP and RTP transport</source>
        <translation>RTSP 与 RTP 传输</translation>
    </message>
    <message>
        <source>Prefer RTP over UDP for live video</source>
        <translation>实时视频优先使用 RTP over UDP</translation>
    </message>
    <message>
        <source>UDP usually provides the lowest latency but may be less reliable on constrained networks.</source>
        <translation>UDP 通常延迟最低，但在受限网络中可能不够可靠。</translation>
    </message>
    <message>
        <source>Force multicast RTP through RTSP</source>
        <translation>通过 RTSP 强制使用组播 RTP</translation>
    </message>
    <message>
        <source>Enable only on networks configured for multicast traffic.</source>
        <translation>仅在已配置组播流量的网络中启用。</translation>
    </message>
    <message>
        <source>Tunnel RTSP and RTP over HTTP</source>
        <translation>通过 HTTP 隧道传输 RTSP 和 RTP</translation>
    </message>
    <message>
        <source>HTTP port</source>
        <translation>HTTP 端口</translation>
    </message>
    <message>
        <source>Storage</source>
        <translation>存储</translation>
    </message>
    <message>
        <source>Media locations</source>
        <translation>媒体位置</translation>
    </message>
    <message>
        <source>Snapshots</source>
        <translation>快照</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>浏览...</translation>
    </message>
    <message>
        <source>Open folder</source>
        <translation>打开文件夹</translation>
    </message>
    <message>
        <source>Recordings</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Local recording file limits</source>
        <translation>本地录像文件限制</translation>
    </message>
    <message>
        <source>Maximum file duration</source>
        <translation>最大文件时长</translation>
    </message>
    <message>
        <source>Maximum file size</source>
        <translation>最大文件大小</translation>
    </message>
    <message>
        <source>Workspace</source>
        <translation>工作区</translation>
    </message>
    <message>
        <source>Video wall layout</source>
        <translation>视频墙布局</translation>
    </message>
    <message>
        <source>Export layout...</source>
        <translation>导出布局...</translation>
    </message>
    <message>
        <source>Import layout...</source>
        <translation>导入布局...</translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation>诊断</translation>
    </message>
    <message>
        <source>Application logging</source>
        <translation>应用程序日志</translation>
    </message>
    <message>
        <source>Enable diagnostic logging</source>
        <translation>启用诊断日志</translation>
    </message>
    <message>
        <source>Minimum log level</source>
        <translation>最低日志级别</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Save settings</source>
        <translation>保存设置</translation>
    </message>
    <message>
        <source>TRACE (legacy)</source>
        <translation>TRACE（旧版）</translation>
    </message>
    <message>
        <source>DEBUG (legacy)</source>
        <translation>DEBUG（旧版）</translation>
    </message>
    <message>
        <source>INFO</source>
        <translation>INFO</translation>
    </message>
    <message>
        <source>WARNING</source>
        <translation>WARNING</translation>
    </message>
    <message>
        <source>ERROR</source>
        <translation>ERROR</translation>
    </message>
    <message>
        <source>FATAL</source>
        <translation>FATAL</translation>
    </message>
    <message>
        <source>System</source>
        <translation>跟随系统</translation>
    </message>
    <message>
        <source>Keep the original aspect ratio</source>
        <translation>保持原始宽高比</translation>
    </message>
    <message>
        <source>Fill the whole window</source>
        <translation>填满整个窗口</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Video Tool Box</source>
        <translation>Video Tool Box</translation>
    </message>
    <message>
        <source>OPENCL</source>
        <translation>OPENCL</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>禁用</translation>
    </message>
    <message>
        <source>Requested subscription lifetime</source>
        <translation>请求的订阅有效期</translation>
    </message>
    <message>
        <source>Applies when a camera is next initialized. It does not stop an existing subscription or change manual Event Poll.</source>
        <translation>在下次初始化摄像机时生效。不会停止现有订阅，也不会更改手动事件轮询。</translation>
    </message>
    <message>
        <source>Requests metadata when a new video stream is opened. It does not enable motion detection on the camera.</source>
        <translation>打开新视频流时请求元数据。不会在摄像机上启用移动侦测。</translation>
    </message>
    <message>
        <source>Requested lifetime for newly initialized camera subscriptions. The client renews before this time elapses.</source>
        <translation>新初始化摄像机订阅的请求有效期。客户端会在到期前续订。</translation>
    </message>
    <message>
        <source>Applies when a video stream is opened or reconnected.</source>
        <translation>在打开或重新连接视频流时生效。</translation>
    </message>
    <message>
        <source>Applies the next time talkback is started.</source>
        <translation>下次开启对讲时生效。</translation>
    </message>
    <message>
        <source>Transport options apply to new or reconnected streams. Change these advanced settings only when required by the camera or network.</source>
        <translation>传输选项对新建或重新连接的码流生效。仅在摄像机或网络需要时更改这些高级设置。</translation>
    </message>
    <message>
        <source>Logging changes take effect after restarting the client. Log files may contain device addresses and operational metadata; keep them private.</source>
        <translation>日志设置在重启客户端后生效。日志文件可能包含设备地址和运行元数据，请妥善保管。</translation>
    </message>
    <message>
        <source>%1 (unavailable)</source>
        <translation>%1（不可用）</translation>
    </message>
    <message>
        <source>Default device</source>
        <translation>默认设备</translation>
    </message>
    <message>
        <source>Automatic (prefer secure transport)</source>
        <translation>自动（优先安全传输）</translation>
    </message>
    <message>
        <source>Tries RTSPS and HTTPS first when available.</source>
        <translation>可用时优先尝试 RTSPS 和 HTTPS。</translation>
    </message>
    <message>
        <source>RTSP</source>
        <translation>RTSP</translation>
    </message>
    <message>
        <source>Direct RTSP without TLS.</source>
        <translation>不使用 TLS 的直连 RTSP。</translation>
    </message>
    <message>
        <source>RTSPS only</source>
        <translation>仅 RTSPS</translation>
    </message>
    <message>
        <source>Direct RTSP over TLS, without an HTTP tunnel.</source>
        <translation>基于 TLS 的直连 RTSP，不使用 HTTP 隧道。</translation>
    </message>
    <message>
        <source>RTSP over HTTP</source>
        <translation>RTSP over HTTP</translation>
    </message>
    <message>
        <source>HTTP tunnel without TLS. Use only on trusted networks.</source>
        <translation>不使用 TLS 的 HTTP 隧道。仅在受信任的网络中使用。</translation>
    </message>
    <message>
        <source>RTSP over HTTPS only</source>
        <translation>仅 RTSP over HTTPS</translation>
    </message>
    <message>
        <source>HTTPS tunnel. Requires camera support.</source>
        <translation>HTTPS 隧道。需要摄像机支持。</translation>
    </message>
    <message>
        <source>Require SRTP for direct Vextora streams</source>
        <translation>直连 Vextora 码流要求 SRTP</translation>
    </message>
    <message>
        <source>Requires RTSPS or an HTTPS tunnel for direct live playback. RTSP and HTTP tunneling are unavailable while this is enabled.</source>
        <translation>直连实时播放需要 RTSPS 或 HTTPS 隧道。启用后 RTSP 和 HTTP 隧道不可用。</translation>
    </message>
    <message>
        <source>Open log</source>
        <translation>打开日志</translation>
    </message>
    <message>
        <source>Open the local Vextora Client diagnostic log</source>
        <translation>打开本地 Vextora Client 诊断日志</translation>
    </message>
    <message>
        <source>Limit by time</source>
        <translation>按时间限制</translation>
    </message>
    <message>
        <source>When unchecked there is no time limit. Minimum when enabled: 30 seconds.</source>
        <translation>不勾选时无时间限制。启用时最短 30 秒。</translation>
    </message>
    <message>
        <source>Default (1 GiB)</source>
        <translation>默认（1 GiB）</translation>
    </message>
    <message>
        <source>Applies to new local recordings. When a limit is reached, recording continues in a new file.</source>
        <translation>对新的本地录像生效。达到限制时，录像在新文件中继续。</translation>
    </message>
    <message>
        <source>Invalid snapshot folder</source>
        <translation>快照文件夹无效</translation>
    </message>
    <message>
        <source>Select an existing folder for snapshots.</source>
        <translation>请为快照选择一个已存在的文件夹。</translation>
    </message>
    <message>
        <source>Invalid recording folder</source>
        <translation>录像文件夹无效</translation>
    </message>
    <message>
        <source>Select an existing folder for video recordings.</source>
        <translation>请为视频录像选择一个已存在的文件夹。</translation>
    </message>
    <message>
        <source>Snapshot folder unavailable</source>
        <translation>快照文件夹不可用</translation>
    </message>
    <message>
        <source>The configured snapshot folder does not exist.</source>
        <translation>配置的快照文件夹不存在。</translation>
    </message>
    <message>
        <source>Could not open the configured snapshot folder.</source>
        <translation>无法打开配置的快照文件夹。</translation>
    </message>
    <message>
        <source>Recording folder unavailable</source>
        <translation>录像文件夹不可用</translation>
    </message>
    <message>
        <source>The configured recording folder does not exist.</source>
        <translation>配置的录像文件夹不存在。</translation>
    </message>
    <message>
        <source>Could not open the configured recording folder.</source>
        <translation>无法打开配置的录像文件夹。</translation>
    </message>
    <message>
        <source>Select snapshot save path</source>
        <translation>选择快照保存路径</translation>
    </message>
    <message>
        <source>Select record save path</source>
        <translation>选择录像保存路径</translation>
    </message>
    <message>
        <source>Save layout</source>
        <translation>保存布局</translation>
    </message>
    <message>
        <source>xml file (*.xml)</source>
        <translation>xml 文件 (*.xml)</translation>
    </message>
    <message>
        <source>Load layout</source>
        <translation>加载布局</translation>
    </message>
    <message>
        <source>No diagnostic log</source>
        <translation>没有诊断日志</translation>
    </message>
    <message>
        <source>No Vextora Client log was found. Enable diagnostic logging, save the settings and restart the client.</source>
        <translation>未找到 Vextora Client 日志。请启用诊断日志，保存设置并重启客户端。</translation>
    </message>
    <message>
        <source>Diagnostic log unavailable</source>
        <translation>诊断日志不可用</translation>
    </message>
    <message>
        <source>Could not open the Vextora Client diagnostic log.</source>
        <translation>无法打开 Vextora Client 诊断日志。</translation>
    </message>
    <message>
        <source>Export or restore the video wall arrangement. Layout files keep camera user names but no passwords.</source>
        <translation>导出或恢复视频墙排列。布局文件保存摄像机用户名，但不保存密码。</translation>
    </message>
</context>
<context>
    <name>TileAnalytics</name>
    <message>
        <source>AI Analytics</source>
        <translation>AI 分析</translation>
    </message>
    <message>
        <source>The model or class has changed. Choose what to count again in AI counting options.</source>
        <translation>模型或类别已更改。请在“AI 计数选项”中重新选择计数对象。</translation>
    </message>
    <message>
        <source>People</source>
        <translation>人员</translation>
    </message>
    <message>
        <source>Model default</source>
        <translation>模型默认</translation>
    </message>
    <message>
        <source>Start only while the picture is empty of moving objects (people, vehicles) and the camera is fixed: the frame at that moment becomes the reference, and anything moving in it would be miscounted for the whole run.</source>
        <translation>请仅在画面中没有任何移动物体（人员、车辆）且摄像机固定时开始：此刻的画面将成为参考帧，其中任何移动物体都会在整个计数过程中造成误计。</translation>
    </message>
    <message>
        <source>This preview counts contrasting objects, not specific classes.</source>
        <translation>此预览统计有对比度的物体，不区分具体类别。</translation>
    </message>
    <message>
        <source>Counting preview</source>
        <translation>计数预览</translation>
    </message>
    <message>
        <source>Horizontal counting line (% from top; downward is IN):</source>
        <translation>水平计数线（距顶部的百分比；向下为“进”）：</translation>
    </message>
    <message>
        <source>Start counting</source>
        <translation>开始计数</translation>
    </message>
    <message>
        <source>Live channel</source>
        <translation>实时通道</translation>
    </message>
    <message>
        <source>Loading AI model…</source>
        <translation>正在加载 AI 模型…</translation>
    </message>
    <message>
        <source>Waiting for reference…</source>
        <translation>正在等待参考帧…</translation>
    </message>
    <message>
        <source>Tracking capacity exceeded. Limit the selected classes or adjust the camera view.</source>
        <translation>超出跟踪容量。请减少所选类别或调整摄像机视野。</translation>
    </message>
    <message>
        <source>Counting preview stopped: analysis failed</source>
        <translation>计数预览已停止：分析失败</translation>
    </message>
    <message>
        <source>AI counting stopped: %1</source>
        <translation>AI 计数已停止：%1</translation>
    </message>
    <message>
        <source>Counting preview: restart with an empty view</source>
        <translation>计数预览：请在画面为空时重新开始</translation>
    </message>
    <message>
        <source>Counting paused: no analyzed video</source>
        <translation>计数已暂停：没有已分析的视频</translation>
    </message>
    <message>
        <source>INSIDE %1 / %2  ·  IN %3  ·  OUT %4</source>
        <translation>区域内 %1 / %2  ·  进 %3  ·  出 %4</translation>
    </message>
    <message>
        <source>IN %1  ·  OUT %2  ·  INSIDE %3</source>
        <translation>进 %1  ·  出 %2  ·  区域内 %3</translation>
    </message>
    <message>
        <source>Forward %1  ·  Reverse %2</source>
        <translation>正向 %1  ·  反向 %2</translation>
    </message>
    <message>
        <source>IN %1  ·  OUT %2</source>
        <translation>进 %1  ·  出 %2</translation>
    </message>
    <message>
        <source>Limit reached · %1</source>
        <translation>已达上限 · %1</translation>
    </message>
    <message>
        <source>%1 (preview)</source>
        <translation>%1（预览）</translation>
    </message>
    <message>
        <source>AI · %1 · %2</source>
        <translation>AI · %1 · %2</translation>
    </message>
    <message>
        <source>Export counting preview</source>
        <translation>导出计数预览</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV 文件 (*.csv)</translation>
    </message>
    <message>
        <source>Could not write the CSV file.</source>
        <translation>无法写入 CSV 文件。</translation>
    </message>
    <message>
        <source>Face-masked snapshot…</source>
        <translation>人脸遮挡抓图…</translation>
    </message>
    <message>
        <source>Stop counting</source>
        <translation>停止计数</translation>
    </message>
    <message>
        <source>Save CSV and stop…</source>
        <translation>保存 CSV 并停止…</translation>
    </message>
    <message>
        <source>Show detection boxes</source>
        <translation>显示检测框</translation>
    </message>
    <message>
        <source>Counting options…</source>
        <translation>计数选项…</translation>
    </message>
    <message>
        <source>Draw counting line…</source>
        <translation>绘制计数线…</translation>
    </message>
    <message>
        <source>Draw counting zone…</source>
        <translation>绘制计数区域…</translation>
    </message>
    <message>
        <source>Reverse line direction</source>
        <translation>反转计数线方向</translation>
    </message>
    <message>
        <source>Clear counting area</source>
        <translation>清除计数区域</translation>
    </message>
    <message>
        <source>Choose AI model…</source>
        <translation>选择 AI 模型…</translation>
    </message>
    <message>
        <source>Start contrast preview…</source>
        <translation>开始对比预览…</translation>
    </message>
    <message>
        <source>Export CSV…</source>
        <translation>导出 CSV…</translation>
    </message>
    <message>
        <source>Face-masked snapshot</source>
        <translation>人脸遮挡抓图</translation>
    </message>
    <message>
        <source>Choose the local face model</source>
        <translation>选择本地人脸模型</translation>
    </message>
    <message>
        <source>Face model manifest (*.json)</source>
        <translation>人脸模型清单 (*.json)</translation>
    </message>
    <message>
        <source>No video frame arrived. Nothing was saved.</source>
        <translation>没有收到视频帧，未保存任何内容。</translation>
    </message>
    <message>
        <source>Another snapshot is being processed. Try again.</source>
        <translation>另一张抓图正在处理中，请稍后再试。</translation>
    </message>
    <message>
        <source>No face could be masked. Check the model or try a clearer frame. Nothing was saved.</source>
        <translation>未能遮挡任何人脸。请检查模型或换一帧更清晰的画面。未保存任何内容。</translation>
    </message>
    <message>
        <source>Save face-masked snapshot</source>
        <translation>保存人脸遮挡抓图</translation>
    </message>
    <message>
        <source>PNG images (*.png)</source>
        <translation>PNG 图像 (*.png)</translation>
    </message>
    <message>
        <source>Could not save the masked image.</source>
        <translation>无法保存遮挡后的图像。</translation>
    </message>
</context>
<context>
    <name>TileAudio</name>
    <message>
        <source>Camera audio unavailable</source>
        <translation>摄像机音频不可用</translation>
    </message>
    <message>
        <source>Restore live audio from the bottom toolbar</source>
        <translation>请从底部工具栏恢复实时音频</translation>
    </message>
    <message>
        <source>Listen to camera audio</source>
        <translation>收听摄像机音频</translation>
    </message>
    <message>
        <source>Mute camera audio</source>
        <translation>静音摄像机音频</translation>
    </message>
    <message>
        <source>Stop recording before opening camera talkback.</source>
        <translation>请先停止录像再开启摄像机对讲。</translation>
    </message>
    <message>
        <source>Camera talkback is unavailable. Restoring video without the microphone.</source>
        <translation>摄像机对讲不可用。正在恢复视频，不使用麦克风。</translation>
    </message>
</context>
<context>
    <name>TileMediaDialogs</name>
    <message>
        <source>Stream details</source>
        <translation>码流详情</translation>
    </message>
    <message>
        <source>Video protection</source>
        <translation>视频保护</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>通道</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Main / Sub choice</source>
        <translation>主/子码流选择</translation>
    </message>
    <message>
        <source>ONVIF profile</source>
        <translation>ONVIF 配置文件</translation>
    </message>
    <message>
        <source>Control connection</source>
        <translation>控制连接</translation>
    </message>
    <message>
        <source>Video transport</source>
        <translation>视频传输</translation>
    </message>
    <message>
        <source>Last decoded frame</source>
        <translation>最后解码帧</translation>
    </message>
    <message>
        <source>Last known issue</source>
        <translation>最近问题</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>不可用</translation>
    </message>
    <message>
        <source>Single profile</source>
        <translation>单码流</translation>
    </message>
    <message>
        <source>Sub</source>
        <translation>子码流</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>主码流</translation>
    </message>
    <message>
        <source>Direct stream</source>
        <translation>直连码流</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>None received</source>
        <translation>未收到</translation>
    </message>
</context>
<context>
    <name>TileRecording</name>
    <message>
        <source>Recording on motion</source>
        <translation>移动侦测录像中</translation>
    </message>
    <message>
        <source>Recording</source>
        <translation>录像中</translation>
    </message>
    <message>
        <source>Recording stopped: could not write to disk.</source>
        <translation>录像已停止：无法写入磁盘。</translation>
    </message>
    <message>
        <source>Waiting for live video to resume</source>
        <translation>等待实时视频恢复</translation>
    </message>
    <message>
        <source>Starting — waiting for first video write</source>
        <translation>正在启动 — 等待首次写入视频</translation>
    </message>
    <message>
        <source>Waiting for video to resume</source>
        <translation>等待视频恢复</translation>
    </message>
    <message>
        <source>Live video not ready</source>
        <translation>实时视频未就绪</translation>
    </message>
    <message>
        <source>Ready — record on motion</source>
        <translation>就绪 — 移动侦测录像</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>就绪</translation>
    </message>
    <message>
        <source>Stop video record</source>
        <translation>停止录像</translation>
    </message>
    <message>
        <source>Video record</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Recording folder unavailable. Check the folder in System settings.</source>
        <translation>录像文件夹不可用。请在系统设置中检查该文件夹。</translation>
    </message>
    <message>
        <source>Not enough disk space to start recording (minimum 512 MiB free).</source>
        <translation>磁盘空间不足，无法开始录像（至少需要 512 MiB 可用空间）。</translation>
    </message>
    <message>
        <source>Disk usage is above the recording limit. Check FIFO and free space in Recordings.</source>
        <translation>磁盘使用量超过录像限制。请在录像中检查循环覆盖和可用空间。</translation>
    </message>
    <message>
        <source>Direct source %1</source>
        <translation>直连源 %1</translation>
    </message>
    <message>
        <source>Could not start recording. Check the recording folder and video stream.</source>
        <translation>无法开始录像。请检查录像文件夹和视频流。</translation>
    </message>
    <message>
        <source>Stop local recording</source>
        <translation>停止本地录像</translation>
    </message>
    <message>
        <source>Waiting for video. Click to stop local recording.</source>
        <translation>等待视频。点击停止本地录像。</translation>
    </message>
    <message>
        <source>Start local recording</source>
        <translation>开始本地录像</translation>
    </message>
</context>
<context>
    <name>TileRemotePlayback</name>
    <message>
        <source>This P2P stream is already open.</source>
        <translation>此 P2P 码流已打开。</translation>
    </message>
    <message>
        <source>Could not request P2P video. Reopen the device to try again.</source>
        <translation>无法请求 P2P 视频。请重新打开设备再试。</translation>
    </message>
    <message>
        <source>Waiting for P2P video...</source>
        <translation>正在等待 P2P 视频...</translation>
    </message>
    <message>
        <source>The remote agent of this camera was removed in Vextora Connect.</source>
        <translation>此摄像机的远程代理已从 Vextora 远程连接中移除。</translation>
    </message>
    <message>
        <source>Reconnecting to the remote device…</source>
        <translation>正在重新连接远程设备…</translation>
    </message>
    <message>
        <source>P2P connection not ready. Check Vextora Connect and reopen the device.</source>
        <translation>P2P 连接未就绪。请检查 Vextora Connect 并重新打开设备。</translation>
    </message>
    <message>
        <source>Connecting to the remote device…</source>
        <translation>正在连接远程设备…</translation>
    </message>
    <message>
        <source>No P2P video received. Check that the selected stream is active on the remote device.</source>
        <translation>未收到 P2P 视频。请检查远程设备上所选码流是否已启用。</translation>
    </message>
</context>
<context>
    <name>TimeSetting</name>
    <message>
        <source>Time settings</source>
        <translation>时间设置</translation>
    </message>
    <message>
        <source>Time zone</source>
        <translation>时区</translation>
    </message>
    <message>
        <source>Automatically adjust for daylight saving time changes</source>
        <translation>自动调整夏令时</translation>
    </message>
    <message>
        <source>New time : </source>
        <translation>新时间：</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Time settings - </source>
        <translation>时间设置 - </translation>
    </message>
    <message>
        <source>Synchronize with computer time</source>
        <translation>与计算机时间同步</translation>
    </message>
    <message>
        <source>Synchronize with NTP server</source>
        <translation>与 NTP 服务器同步</translation>
    </message>
    <message>
        <source>Set manually</source>
        <translation>手动设置</translation>
    </message>
    <message>
        <source>Get time settings failed! reason : %1</source>
        <translation>获取时间设置失败！原因：%1</translation>
    </message>
    <message>
        <source>Current time : </source>
        <translation>当前时间：</translation>
    </message>
    <message>
        <source>Please go to Network settings to setup NTP servers</source>
        <translation>请在网络设置中配置 NTP 服务器</translation>
    </message>
    <message>
        <source>Posix TZ</source>
        <translation>POSIX 时区</translation>
    </message>
    <message>
        <source>The time zone is too long for the camera (at most 127 bytes).</source>
        <translation>时区过长，摄像机最多接受 127 字节。</translation>
    </message>
    <message>
        <source>Time settings failed! reason : %1</source>
        <translation>时间设置失败！原因：%1</translation>
    </message>
</context>
<context>
    <name>UserManager</name>
    <message>
        <source>User Manager</source>
        <translation>用户管理</translation>
    </message>
    <message>
        <source>User Name</source>
        <translation>用户名</translation>
    </message>
    <message>
        <source>User Level</source>
        <translation>用户级别</translation>
    </message>
    <message>
        <source>User Pass</source>
        <translation>用户密码</translation>
    </message>
    <message>
        <source>Add User</source>
        <translation>添加用户</translation>
    </message>
    <message>
        <source>Delete User</source>
        <translation>删除用户</translation>
    </message>
    <message>
        <source>Set User</source>
        <translation>修改用户</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>User manager</source>
        <translation>用户管理</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Add new user failed! reason : %1</source>
        <translation>添加用户失败！原因：%1</translation>
    </message>
    <message>
        <source>Set user %1 failed. reason : %2</source>
        <translation>修改用户 %1 失败。原因：%2</translation>
    </message>
    <message>
        <source>Delete user %1 failed! reason : %2</source>
        <translation>删除用户 %1 失败！原因：%2</translation>
    </message>
    <message>
        <source>%1 is the account this client logs in to %2 with. Delete it?</source>
        <translation>%1 是本客户端登录 %2 所用的账户。确定删除？</translation>
    </message>
    <message>
        <source>Delete user %1 from %2?</source>
        <translation>从 %2 删除用户 %1？</translation>
    </message>
</context>
<context>
    <name>VextoraAnalytics</name>
    <message>
        <source>The selected classes or tracking frame rate do not match the model settings.</source>
        <translation>所选类别或跟踪帧率与模型设置不符。</translation>
    </message>
    <message>
        <source>Invalid YOLOX dimensions, thresholds or tensor names.</source>
        <translation>YOLOX 尺寸、阈值或张量名称无效。</translation>
    </message>
    <message>
        <source>NCNN could not load the model graph.</source>
        <translation>NCNN 无法加载模型结构图。</translation>
    </message>
    <message>
        <source>NCNN could not load the model weights.</source>
        <translation>NCNN 无法加载模型权重。</translation>
    </message>
    <message>
        <source>The model does not expose the selected input and output tensors.</source>
        <translation>模型未提供所选的输入和输出张量。</translation>
    </message>
    <message>
        <source>The NCNN graph and weights must be readable local files within the size limits.</source>
        <translation>NCNN 结构图和权重必须是大小不超限、可读取的本地文件。</translation>
    </message>
    <message>
        <source>The model did not produce the expected raw FP32 YOLOX head.</source>
        <translation>模型未输出预期的原始 FP32 YOLOX 检测头。</translation>
    </message>
    <message>
        <source>NCNN could not initialize the selected model.</source>
        <translation>NCNN 无法初始化所选模型。</translation>
    </message>
</context>
<context>
    <name>VideoPollSetting</name>
    <message>
        <source>Video poll setting</source>
        <translation>视频轮巡设置</translation>
    </message>
    <message>
        <source>Polling Interval (second)</source>
        <translation>轮巡间隔（秒）</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Number of polling windows</source>
        <translation>轮巡窗口数</translation>
    </message>
    <message>
        <source>Start video polling automatically at system startup</source>
        <translation>系统启动时自动开始视频轮巡</translation>
    </message>
</context>
<context>
    <name>VideoSubWidget</name>
    <message>
        <source>REC</source>
        <translation>录像</translation>
    </message>
    <message>
        <source>Check source…</source>
        <translation>检查视频源…</translation>
    </message>
    <message>
        <source>Click the first corner · Esc to cancel</source>
        <translation>单击第一个角 · 按 Esc 取消</translation>
    </message>
    <message>
        <source>Click the start of the counting line · Esc to cancel</source>
        <translation>单击计数线的起点 · 按 Esc 取消</translation>
    </message>
    <message>
        <source>Click the opposite corner · Esc to cancel</source>
        <translation>单击对角 · 按 Esc 取消</translation>
    </message>
    <message>
        <source>Click the end of the counting line · Esc to cancel</source>
        <translation>单击计数线的终点 · 按 Esc 取消</translation>
    </message>
</context>
<context>
    <name>VideoWidget</name>
    <message>
        <source>Close Video</source>
        <translation>关闭视频</translation>
    </message>
    <message>
        <source>Full Screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>Exit Full Screen</source>
        <translation>退出全屏</translation>
    </message>
    <message>
        <source>Fill the whole window</source>
        <translation>填满整个窗口</translation>
    </message>
    <message>
        <source>Keep the original aspect ratio</source>
        <translation>保持原始宽高比</translation>
    </message>
    <message>
        <source>Media information ...</source>
        <translation>媒体信息...</translation>
    </message>
    <message>
        <source>Media information</source>
        <translation>媒体信息</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Main</source>
        <translation>主码流</translation>
    </message>
    <message>
        <source>Sub</source>
        <translation>子码流</translation>
    </message>
    <message>
        <source>Single profile</source>
        <translation>单码流</translation>
    </message>
    <message>
        <source>Resolving P2P URL...</source>
        <translation>正在解析 P2P 地址...</translation>
    </message>
    <message>
        <source>Preparing the video stream…</source>
        <translation>正在准备视频流…</translation>
    </message>
    <message>
        <source>The camera did not offer a distinct stream address for this channel and transport.</source>
        <translation>摄像机未为此通道和传输方式提供单独的视频流地址。</translation>
    </message>
    <message>
        <source>SRTP requires an RTSPS or HTTPS stream address. Check the camera settings or use Play stream URL.</source>
        <translation>SRTP 需要 RTSPS 或 HTTPS 视频流地址。请检查摄像机设置，或使用“播放视频流地址”。</translation>
    </message>
    <message>
        <source>The camera did not offer the selected stream transport.</source>
        <translation>摄像机未提供所选的视频流传输方式。</translation>
    </message>
    <message>
        <source>Invalid stream address.</source>
        <translation>视频流地址无效。</translation>
    </message>
    <message>
        <source>Could not start playback.</source>
        <translation>无法开始播放。</translation>
    </message>
    <message>
        <source>Camera talkback is unavailable on this stream. Video continues without the microphone.</source>
        <translation>此视频流不支持摄像机对讲。视频将继续播放，但不使用麦克风。</translation>
    </message>
    <message>
        <source>Connect failed</source>
        <translation>连接失败</translation>
    </message>
    <message>
        <source>NO Data</source>
        <translation>无数据</translation>
    </message>
    <message>
        <source>SRTP could not be negotiated for this stream.</source>
        <translation>无法为此视频流协商 SRTP。</translation>
    </message>
    <message>
        <source>The camera rejected playback. Check the stream address and transport settings.</source>
        <translation>摄像机拒绝了播放。请检查视频流地址和传输设置。</translation>
    </message>
    <message>
        <source>Connecting</source>
        <translation>正在连接</translation>
    </message>
    <message>
        <source>NO Signal</source>
        <translation>无信号</translation>
    </message>
    <message>
        <source>The video stream rejected the login. Double-click the camera to try again.</source>
        <translation>视频流拒绝了登录。请双击摄像机重试。</translation>
    </message>
    <message>
        <source>Authenticate failed</source>
        <translation>认证失败</translation>
    </message>
    <message>
        <source>Video encrypted in transit with TLS. Camera identity is not indicated.</source>
        <translation>视频在传输中已通过 TLS 加密。未表明摄像机身份。</translation>
    </message>
    <message>
        <source>Video encrypted with SRTP. Camera identity is not indicated.</source>
        <translation>视频已通过 SRTP 加密。未表明摄像机身份。</translation>
    </message>
    <message>
        <source>%1 / %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>This remote device did not advertise that stream profile.</source>
        <translation>此远程设备未公布该码流配置。</translation>
    </message>
    <message>
        <source>Select a channel in the device list before switching stream quality.</source>
        <translation>切换码流之前，请先在设备列表中选择通道。</translation>
    </message>
    <message>
        <source>This channel has no available stream.</source>
        <translation>此通道没有可用的视频流。</translation>
    </message>
    <message>
        <source>This channel has no other available stream profile.</source>
        <translation>此通道没有其他可用的码流配置。</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Snapshot successful.
Saved to:
</source>
        <translation>抓图成功。
保存到：
</translation>
    </message>
    <message>
        <source>Write file failed.
Save path:
</source>
        <translation>写入文件失败。
保存路径：
</translation>
    </message>
    <message>
        <source>Stop local recording before switching stream quality.</source>
        <translation>切换码流画质前请先停止本地录像。</translation>
    </message>
    <message>
        <source>The camera&apos;s certificate changed since it was first trusted</source>
        <translation>摄像机的证书自首次信任以来已更改</translation>
    </message>
    <message>
        <source>Local recordings</source>
        <translation>本地录像</translation>
    </message>
    <message>
        <source>Stop local recording</source>
        <translation>停止本地录像</translation>
    </message>
    <message>
        <source>Start local recording</source>
        <translation>开始本地录像</translation>
    </message>
    <message>
        <source>Time after motion</source>
        <translation>移动结束后录像时长</translation>
    </message>
    <message>
        <source>Keep recording after motion ends (seconds):
Applies the next time motion ends.</source>
        <translation>移动结束后继续录像（秒）：
下次移动结束时生效。</translation>
    </message>
    <message>
        <source>The camera did not confirm Stop: %1</source>
        <translation>摄像机未确认停止：%1</translation>
    </message>
    <message>
        <source>No PTZ or focus controls are available for this channel.</source>
        <translation>此通道没有可用的云台或聚焦控制。</translation>
    </message>
    <message>
        <source>Check source…</source>
        <translation>检查来源…</translation>
    </message>
    <message>
        <source>Dismiss message</source>
        <translation>关闭提示</translation>
    </message>
    <message>
        <source>Stream details…</source>
        <translation>码流详情…</translation>
    </message>
    <message>
        <source>Local Playback…</source>
        <translation>本地回放…</translation>
    </message>
    <message>
        <source>Disable motion notifications</source>
        <translation>关闭移动侦测通知</translation>
    </message>
    <message>
        <source>Enable motion notifications</source>
        <translation>开启移动侦测通知</translation>
    </message>
    <message>
        <source>Record on motion</source>
        <translation>移动侦测录像</translation>
    </message>
    <message>
        <source>Record this channel locally when the camera reports motion.</source>
        <translation>摄像机报告移动时在本地录制此通道。</translation>
    </message>
    <message>
        <source>Time after motion…</source>
        <translation>移动后录像时长…</translation>
    </message>
    <message>
        <source>Switch to Sub stream</source>
        <translation>切换到子码流</translation>
    </message>
    <message>
        <source>Switch to Main stream</source>
        <translation>切换到主码流</translation>
    </message>
    <message>
        <source>Stop talking to camera</source>
        <translation>停止对讲</translation>
    </message>
    <message>
        <source>Talk to camera</source>
        <translation>与摄像机对讲</translation>
    </message>
    <message>
        <source>Close camera controls</source>
        <translation>关闭摄像机控制</translation>
    </message>
    <message>
        <source>Camera controls (PTZ / Focus)…</source>
        <translation>摄像机控制（云台/聚焦）…</translation>
    </message>
</context>
<context>
    <name>WallLayoutControls</name>
    <message>
        <source>64</source>
        <translation>64</translation>
    </message>
    <message>
        <source>Sixty-four camera layout</source>
        <translation>六十四画面布局</translation>
    </message>
    <message>
        <source>Save layout file failed!</source>
        <translation>保存布局文件失败！</translation>
    </message>
    <message>
        <source>Layout restored. Open a saved view or use Play all to start the camera streams.</source>
        <translation>布局已恢复。请打开已保存视图或使用“全部播放”启动摄像机视频流。</translation>
    </message>
    <message>
        <source>Stop video poll</source>
        <translation>停止视频轮巡</translation>
    </message>
    <message>
        <source>Start video poll</source>
        <translation>开始视频轮巡</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>&lt;b&gt;Information:&lt;/b&gt;&lt;br&gt;The Vextora Client application is already running.&lt;br&gt;&lt;br&gt;Please close the existing instance before starting a new one.</source>
        <translation>&lt;b&gt;提示：&lt;/b&gt;&lt;br&gt;Vextora 客户端已在运行。&lt;br&gt;&lt;br&gt;请先关闭已运行的实例，再启动新的实例。</translation>
    </message>
</context>
</TS>
