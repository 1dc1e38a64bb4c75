<?xml version="1.0" encoding="gb2312"?>
<Mapping>
  <Property Name="Property">
    <Source/>
    <SelectSql/>
    <Caption>系统日志</Caption>
    <Code>system_log</Code>
    <Table>t_log</Table>
    <OrderField>log_date desc</OrderField>
    <NatureKey>activity</NatureKey>
    <PrimaryKey>id</PrimaryKey>
    <ForeignKey/>
    <Provider>dspLog</Provider>
    <ForeignMask/>
    <ReadOnly>-1</ReadOnly>
  </Property>
  <Property Name="FixedFilter"/>
  <Property Name="Column">
    <Alias/>
    <Caption>编号</Caption>
    <Field>id</Field>
    <Expression/>
    <DataType>uniqueidentifier</DataType>
    <Size>38</Size>
    <Width>0</Width>
    <Sort/>
    <Insert>#NewId</Insert>
    <Update>#Id</Update>
    <Display>#Id</Display>
    <Tip>0</Tip>
    <Check>0</Check>
    <NotNull>0</NotNull>
  </Property>
  <Property Name="Column">
    <Alias/>
    <Caption>时间</Caption>
    <Field>log_date</Field>
    <Expression/>
    <DataType>datetime</DataType>
    <Size>8</Size>
    <Width>140</Width>
    <Sort/>
    <Insert/>
    <Update/>
    <Display/>
    <Tip>0</Tip>
    <Check>0</Check>
    <NotNull>0</NotNull>
  </Property>
  <Property Name="Column">
    <Alias/>
    <Caption>行为描述</Caption>
    <Field>activity</Field>
    <Expression/>
    <DataType>varchar</DataType>
    <Size>500</Size>
    <Width>420</Width>
    <Sort/>
    <Insert/>
    <Update/>
    <Display/>
    <Tip>0</Tip>
    <Check>0</Check>
    <NotNull>0</NotNull>
  </Property>
</Mapping>
